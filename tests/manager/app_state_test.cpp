// The composed state: its resolver context works on this state's own table, settings and
// candidates, and its list save stores this state's table, whichever other state lives beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "manager/app_state.h"
#include "manager/settings_store.h"
#include "platform/store/history.h"
#include "platform/store/registry_support.h"
#include "resolve/address_id.h"
#include "resolve/resolve_rig.h"
#include "support/temp_dir.h"

namespace zephyra::testing {
namespace {

// Reads the ids back from the store rather than from a table, so a test sees what a save really
// wrote. The settings that come with the list are read and dropped.
std::vector<std::string> stored_ids() {
  SettingsModel settings;
  return read_restore_list_and_settings(settings).ids;
}

// Each test makes its states in its own body: their site address exists only once SetUp has
// started the server, and as locals they are gone before the fixture's members are destroyed.
class ComposedState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.ok());
    ASSERT_TRUE(site.start());
  }
  VideoSite local_site() const {
    const std::string host = site.base_url().substr(std::string("http://").size());
    return {host, host};
  }

  registry_test::TemporaryConfig config;
  demo::DemoSite site;
  TempDir dir;
  RecordingShell shell;
};

TEST_F(ComposedState, ResolutionQueuesIntoItsOwnTableAndStoresItsList) {
  site.add_stream("/s/one", 100);
  site.add_page("/watch?v=One01", watch_page("One", {{{"url", site.base_url() + "/s/one"}}}));
  AppState state(local_site(), "http://vendor.invalid", shell);
  AppState beside(local_site(), "http://vendor.invalid", shell);
  // A row with an id of its own in the other table: a save taken from the wrong table would store
  // Beside1 where One01 is expected.
  ASSERT_EQ(beside.table.add_download("http://s/b", "/b", "b", "mp4", "Beside1", 0), AddResult::added);
  state.settings.set(Setting::dirtosave, dir.path());

  dl_file(state.resolver, watch_address(state.resolver.site, "One01"), false, true);

  ASSERT_EQ(state.table.download_count(), 1);
  EXPECT_EQ(state.table.at(0)->id, "One01");
  EXPECT_EQ(beside.table.download_count(), 1);
  // The test has not asked for a save so far, so the list found here was stored by dl_file itself.
  EXPECT_EQ(stored_ids(), std::vector<std::string>{"One01"});
  beside.resolver.save_download_list();
  // Both states write to the same store, and a save replaces the whole list: One01 is gone, not
  // joined by Beside1.
  EXPECT_EQ(stored_ids(), std::vector<std::string>{"Beside1"});
}

TEST_F(ComposedState, ListingFallbackPublishesToItsOwnCandidates) {
  // The page has links and no stream, so the resolver can only list what it links to. The ids come
  // from the v= part of each link, in page order.
  site.add_page("/watch?v=List01",
                "<html><body><a href=\"/watch?v=Found01\" class=\"yt-title\">Found</a>"
                "<a href=\"/watch?v=Found02\" class=\"yt-title\">Found too</a></body></html>");
  AppState state(local_site(), "http://vendor.invalid", shell);
  AppState beside(local_site(), "http://vendor.invalid", shell);

  dl_file(state.resolver, watch_address(state.resolver.site, "List01"), true, true);

  const auto found = state.candidates.take_pending();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ids, (std::vector<std::string>{"Found01", "Found02"}));
  EXPECT_FALSE(beside.candidates.pick_pending());
  EXPECT_EQ(state.table.download_count(), 0);
}

// Another site's page lists its videos by their addresses; the history knows them by the ids made
// from those, and marks them so.
TEST_F(ComposedState, AnotherSitesListingIsMarkedByTheHistory) {
  // A second server has a base address of its own, so its pages don't belong to the site the state
  // is built for.
  demo::DemoSite other;
  ASSERT_TRUE(other.start());
  const std::string before = other.base_url() + "/v/before.mp4";
  const std::string fresh = other.base_url() + "/v/fresh.mp4";
  other.add_page("/show", "<video src=\"/v/before.mp4\"></video><video src=\"/v/fresh.mp4\"></video>");
  // Recorded under the id made from the address, and before the page is resolved, since the marks
  // are already set when the candidates are taken below.
  ASSERT_TRUE(history::record({address_id(before), "before", "video/mp4", "", 10, "/v/before.mp4", 1}));
  AppState state(local_site(), "http://vendor.invalid", shell);
  state.settings.set(Setting::dirtosave, dir.path());

  dl_file(state.resolver, other.base_url() + "/show", true, true);

  const auto found = state.candidates.take_pending();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ids, (std::vector<std::string>{before, fresh}));
  // The marks run parallel to the ids, which stay full addresses: the first matches the history
  // record, the second has none.
  EXPECT_EQ(found->downloaded, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace zephyra::testing

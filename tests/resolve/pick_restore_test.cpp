// The pick thread's and the restore thread's work: ids resolved in order, with the listing
// fallback off, the list saved after each picked id (one by one: a parallel walk saves once for
// the ids that came in together) and never during the restore.
#include <thread>

#include "resolve/restore.h"
#include "resolve_rig.h"
#include "support/file_bytes.h"

namespace zephyra::testing {
namespace {

std::vector<std::string> ids_in_table(const DownloadTable& table) {
  std::vector<std::string> ids;
  for (const auto& item : table.snapshot()) ids.push_back(item->id);
  return ids;
}

class PickAndRestore : public ResolveTest {
 protected:
  void SetUp() override {
    ResolveTest::SetUp();
    context.in_flight.videos = 1;
    for (const std::string id : {"v1", "v2", "v3", "v4", "v5"})
      serve_watch(id, "Video " + id, {{{"url", stream_url("/s/" + id, 100)}, {"type", "video/mp4"}}});
    // A listing page where a watch page is expected: the fallback is off, so it yields nothing.
    site.add_page("/watch?v=list1", "<a href=\"/watch?v=v9\">Nine</a>");
  }
};

TEST_F(PickAndRestore, PickedIdsAreQueuedInOrderAndTheListIsSavedAfterEach) {
  // Lines 2 and 5 of five unticked.
  std::thread pick(start_download_list, std::ref(context), std::vector<std::string>{"v4", "v1", "v3"});
  pick.join();
  EXPECT_EQ(ids_in_table(table), (std::vector<std::string>{"v4", "v1", "v3"}));
  // One save per picked video, once it is queued: a second would write the same queue again.
  EXPECT_EQ(saves, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(site.requests_for("/watch?v=v2").empty());
  EXPECT_TRUE(site.requests_for("/watch?v=v5").empty());
}

TEST_F(PickAndRestore, PickedIdsThatResolveToNothingStillGetTheirSave) {
  start_download_list(context, {"list1", "v2", "../x", "gone", "v5"});
  EXPECT_EQ(ids_in_table(table), (std::vector<std::string>{"v2", "v5"}));
  // One save per picked video whatever it resolved to: list1 (no stream map), v2, ../x
  // (unsafe), gone (404 page), v5.
  EXPECT_EQ(saves, (std::vector<int>{0, 1, 1, 1, 2}));
  EXPECT_FALSE(candidates.pick_pending());
  EXPECT_EQ(site.requests_for("/watch?v=list1").size(), 1u);
  start_download_list(context, {});  // nothing ticked: nothing to do
  EXPECT_EQ(saves.size(), 5u);
}

TEST_F(PickAndRestore, RestoreResolvesEveryIdInOrderWithoutSaving) {
  // The empty id of an empty saved line is resolved like any other.
  serve_watch("", "Empty id", {{{"url", stream_url("/s/empty", 100)}}});
  std::thread restore(restore_thread, std::ref(context),
                      std::vector<std::string>{"v3", "", "a b", "gone", "list1", "v1", "v3"});
  restore.join();
  EXPECT_EQ(ids_in_table(table), (std::vector<std::string>{"v3", "", "v1"}));
  EXPECT_EQ(table.at(1)->name, "Empty id.avi");
  EXPECT_TRUE(saves.empty());
  EXPECT_FALSE(candidates.pick_pending());
  EXPECT_EQ(site.requests_for("/watch?v=v3").size(), 2u);  // the second v3 is a duplicate
  EXPECT_EQ(site.requests_for("/watch?v=gone").size(), 1u);
}

TEST_F(PickAndRestore, RestoreFindsFinishedDownloadsFromTheirSidecars) {
  write_file(dir.file("Done.mp4"), "12345");
  write_file(dir.file("v2.info"), "5\r\n" + dir.file("Done.mp4") + "\r\nDone.mp4\r\nmp4\r\n");
  restore_thread(context, {"v1", "v2"});
  ASSERT_EQ(table.download_count(), 2);
  EXPECT_EQ(table.at(0)->status.load(), Status::queued);
  EXPECT_EQ(table.at(1)->status.load(), Status::complete);
  EXPECT_EQ(table.at(1)->name, "Done.mp4");
  EXPECT_TRUE(site.requests_for("/watch?v=v2").empty());
}

}  // namespace
}  // namespace zephyra::testing

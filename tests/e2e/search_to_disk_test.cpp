// The whole cycle in one process: a keyword becomes a search, the listing's videos are picked and
// resolved, ticks run the transfers, and a restart finds the finished files by their sidecar
// files and resumes a broken one to the byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "demo_site/video_pages.h"
#include "manager/settings_model.h"
#include "manager/scheduler.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"
#include "resolve/resolver.h"
#include "resolve/restore.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

// The stream the "large" setting picks: the first of the largest.
const demo::DemoStream& largest(const demo::DemoVideo& video) {
  const demo::DemoStream* best = &video.streams.front();
  for (const auto& s : video.streams)
    if (s.size > best->size) best = &s;
  return *best;
}

std::shared_ptr<Tinetfile> find_item(const DownloadTable& table, const std::string& id) {
  for (const auto& item : table.snapshot())
    if (item->id == id) return item;
  return nullptr;
}

std::size_t index_of(const demo::DemoVideo& video, const demo::DemoStream& stream) {
  return static_cast<std::size_t>(&stream - video.streams.data());
}

// One program run's worth of state.
struct Session {
  explicit Session(const std::string& host) {
    context = std::make_unique<ResolverContext>(ResolverContext{
        {host, host}, table, settings, candidates, [this] { save_download_list(table); }});
  }
  bool run_ticks_until_done() {
    RecordingShell shell;
    return eventually([&] {
      scheduler_tick(table, {settings.number(Setting::maxdls), false}, candidates, nullptr, shell);
      for (const auto& item : table.snapshot()) {
        const Status s = item->status.load();
        if (s != Status::complete && s != Status::complete_new) return false;
      }
      return true;
    });
  }
  SettingsModel settings;
  DownloadTable table;
  Candidates candidates;
  std::unique_ptr<ResolverContext> context;
};

TEST(EndToEnd, KeywordSearchDownloadsEveryPickedVideoAndARestartResumesExactly) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  TempDir dir;
  const auto catalog = demo::default_catalog();
  demo::DemoSite site;
  demo::add_video_site(site, catalog);
  ASSERT_TRUE(site.start());
  const std::string host = "127.0.0.1:" + std::to_string(site.port());
  const std::string keyword = "at";
  const auto expected = demo::search_videos(catalog, keyword);
  ASSERT_GE(expected.size(), 2u);

  std::map<std::string, std::string> paths;  // id -> file
  {
    Session first(host);
    ASSERT_TRUE(load_settings(first.settings).complete);
    save_to_changed(first.settings, dir.file("videos"));  // as typed into "Save to:"

    const std::string address = entry_address(first.context->site, keyword);
    EXPECT_EQ(address, "http://" + host + "/results?search_query=at");
    dl_file(*first.context, address, true, true);
    auto found = first.candidates.take_pending();
    ASSERT_TRUE(found);
    std::vector<std::string> want;
    for (const auto& v : expected) want.push_back(v.id);
    EXPECT_EQ(found->ids, want);

    start_download_list(*first.context, found->ids);
    ASSERT_EQ(first.table.download_count(), static_cast<int>(expected.size()));
    ASSERT_TRUE(first.run_ticks_until_done());
    for (const auto& video : expected) {
      SCOPED_TRACE(video.id);
      const auto& stream = largest(video);
      auto item = find_item(first.table, video.id);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->status.load(), Status::complete_new);
      EXPECT_TRUE(read_file(item->path) == demo::stream_bytes(stream.seed, 0, stream.size));
      paths[video.id] = item->path;
    }
  }

  // A crash left the first video half written; the others are whole.
  const auto& broken = expected.front();
  const auto& broken_stream = largest(broken);
  const int64_t half = broken_stream.size / 2;
  std::filesystem::resize_file(paths[broken.id], static_cast<std::uintmax_t>(half));
  site.clear_requests();

  Session second(host);
  RestoreRead stored = read_restore_list_and_settings(second.settings);
  EXPECT_TRUE(stored.settings_loaded);
  EXPECT_EQ(second.settings.dirtosave(), dir.file("videos"));
  ASSERT_EQ(stored.ids.size(), expected.size());
  restore_thread(*second.context, stored.ids);

  for (const auto& video : expected) {
    SCOPED_TRACE(video.id);
    const auto watched = site.requests_for("/watch?v=" + video.id);
    EXPECT_EQ(watched.size(), video.id == broken.id ? 1u : 0u);
  }
  ASSERT_EQ(second.table.download_count(), static_cast<int>(expected.size()));
  EXPECT_EQ(second.table.at(0)->status.load(), Status::queued);
  for (int i = 1; i < second.table.download_count(); ++i)
    EXPECT_EQ(second.table.at(i)->status.load(), Status::complete);

  ASSERT_TRUE(second.run_ticks_until_done());
  const auto resumed = site.requests_for(demo::stream_path(broken, index_of(broken, broken_stream)));
  ASSERT_FALSE(resumed.empty());
  // The site gives no validator: the resume asks again for the last 64 KiB it holds and
  // compares them with the disk.
  EXPECT_EQ(resumed.back().header("Range"),
            "bytes=" + std::to_string(half - 65536) + "-");
  for (const auto& video : expected) {
    SCOPED_TRACE(video.id);
    const auto& stream = largest(video);
    EXPECT_TRUE(read_file(paths[video.id]) == demo::stream_bytes(stream.seed, 0, stream.size));
  }
}

}  // namespace
}  // namespace zephyra::testing

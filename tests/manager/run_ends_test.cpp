// RunEnds: every run a starter started tells its end once, after the outcome is in place; a
// listening that ended hears nothing more, and a run that outlives its RunEnds finds nobody to
// tell rather than freed memory.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "demo_site/demo_site.h"
#include "manager/run_ends.h"
#include "talvik_proc/download_table.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

class RunEndsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site.add_stream("/whole", 50000, {.seed = 3});
    site.add_stream("/whole2", 50000, {.seed = 6});
    site.add_stream("/refused", 50000, {.seed = 4, .status = 404});
    site.add_stream("/slow", 100000, {.seed = 5, .drip_bytes_per_second = 400000});  // 250 ms
    ASSERT_TRUE(site.start());
  }
  std::shared_ptr<Tinetfile> add(const std::string& path) {
    const std::string n = std::to_string(table.download_count());
    EXPECT_EQ(table.add_download(site.base_url() + path, dir.path(), n, "bin", n, 0), AddResult::added);
    return table.at(table.download_count() - 1);
  }
  // At each telling, the statuses the items had then.
  RunEnds::Listener recorder() {
    return [this] {
      std::vector<Status> now;
      for (const auto& item : table.snapshot()) now.push_back(item->status.load());
      std::lock_guard lock(mutex);
      told.push_back(now);
    };
  }
  // No run holds the item any more: its thread, the telling included, is over.
  static bool no_run(const std::shared_ptr<Tinetfile>& item) { return item.use_count() <= 2; }
  std::size_t told_count() {
    std::lock_guard lock(mutex);
    return told.size();
  }

  demo::DemoSite site;
  TempDir dir;
  DownloadTable table;
  std::mutex mutex;
  std::vector<std::vector<Status>> told;  // mutex
};

TEST_F(RunEndsTest, EachRunTellsItsEndOnceWithItsOutcomeInPlace) {
  RunEnds ends;
  const auto listening = ends.listen(recorder());
  const struct Row {
    const char* path;
    Status outcome;
  } rows[] = {{"/whole", Status::complete_new}, {"/refused", Status::open_failed}};
  std::vector<std::shared_ptr<Tinetfile>> items;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    items.push_back(add(row.path));
    const std::size_t before = told_count();
    ASSERT_EQ(claim_and_start(items.back(), ends.starter()), StartResult::started);
    ASSERT_TRUE(eventually([&] { return told_count() == before + 1; }));
    std::lock_guard lock(mutex);
    // When told, the run's item already shows its outcome: the place it held is free.
    EXPECT_EQ(told.back().back(), row.outcome);
  }
  for (const auto& item : items) ASSERT_TRUE(eventually([&] { return no_run(item); }));
  EXPECT_EQ(told_count(), 2u);  // once each
}

TEST_F(RunEndsTest, AStoppedRunTellsItsEndToo) {
  RunEnds ends;
  const auto listening = ends.listen(recorder());
  const auto item = add("/slow");
  ASSERT_EQ(claim_and_start(item, ends.starter()), StartResult::started);
  ASSERT_TRUE(eventually([&] { return item->status.load() == Status::receiving; }));
  stop_transfer(*item);
  settle_stop(*item);
  ASSERT_TRUE(eventually([&] { return told_count() == 1; }));
  EXPECT_EQ(item->status.load(), Status::idle);  // paused: still holding its place
}

TEST_F(RunEndsTest, NobodyIsToldAfterTheListeningEndsAndALaterOneKeepsListening) {
  RunEnds ends;
  auto first = ends.listen(recorder());
  std::size_t second_told = 0;
  {
    // A second listening replaces the first; the first one's end must not silence it.
    auto second = ends.listen([&] {
      std::lock_guard lock(mutex);
      ++second_told;
    });
    first = RunEnds::Listening();
    const auto item = add("/whole");
    ASSERT_EQ(claim_and_start(item, ends.starter()), StartResult::started);
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(mutex);
      return second_told == 1;
    }));
  }
  // Both ended: a run's end reaches nobody.
  const auto item = add("/whole2");
  ASSERT_EQ(claim_and_start(item, ends.starter()), StartResult::started);
  ASSERT_TRUE(eventually([&] { return item->status.load() == Status::complete_new && no_run(item); }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(second_told, 1u);
  EXPECT_TRUE(told.empty());
}

TEST_F(RunEndsTest, ARunThatOutlivesItsRunEndsFindsNobodyToTell) {
  const auto item = add("/slow");
  {
    RunEnds ends;
    const auto listening = ends.listen(recorder());
    ASSERT_EQ(claim_and_start(item, ends.starter()), StartResult::started);
  }
  // Under AddressSanitizer, a telling into the freed object would fail here.
  ASSERT_TRUE(eventually([&] { return item->status.load() == Status::complete_new; }));
  ASSERT_TRUE(eventually([&] { return no_run(item); }));
  EXPECT_EQ(told_count(), 0u);
}

}  // namespace
}  // namespace zephyra::testing

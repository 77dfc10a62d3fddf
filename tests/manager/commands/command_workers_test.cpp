// Pause, start, restart and the two deletes on items with real workers against the local site.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "manager/item_commands.h"
#include "manager/settings.h"
#include "platform/store/registry.h"
#include "platform/store/registry_support.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

// At the slow rate of 40000 bytes a second this takes about ten seconds, which leaves a test time
// to act in the middle of a transfer.
constexpr int64_t kSize = 400000;

class CommandWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.ok());
    ASSERT_TRUE(site.start());
  }
  // All the runs are told to stop before the first wait, so they wind down side by side. At most
  // two references may remain, the table's and the one in `items`; a third would be a worker's.
  // Items already deleted from the table hold fewer.
  void TearDown() override {
    // No worker may outlive the site and the folder.
    for (const auto& item : items) stop_transfer(*item);
    for (const auto& item : items) EXPECT_TRUE(eventually([&] { return item.use_count() <= 2; }));
  }

  // Stream `n` as route "/s/n", file "tn.mp4", id "vn"; slow ones drip so a read is in progress
  // most of the time.
  void serve(int n, bool slow) {
    demo::StreamOptions options;
    // Each stream gets bytes of its own, so a mixed-up file is noticed. stream() must use the same
    // seed to compute the expected contents.
    options.seed = static_cast<uint32_t>(n + 10);
    if (slow) options.drip_bytes_per_second = 40000;
    // The tag depends on `n` alone, so serving the same route again at full speed keeps the tag
    // under which a partial file was begun.
    options.etag = "\"s" + std::to_string(n) + "\"";  // a resume then starts at the file's end
    site.add_stream(route(n), kSize, options);
  }
  std::shared_ptr<Tinetfile> queue(int n, bool slow) {
    serve(n, slow);
    const std::string id = "v" + std::to_string(n);
    EXPECT_EQ(table.add_download(site.base_url() + route(n), dir.path(), "t" + std::to_string(n),
                                 "mp4", id, 0),
              AddResult::added);
    // The new item is the table's last row. Keeping it in `items` also holds it alive after a
    // delete command has dropped it from the table.
    items.push_back(table.at(table.download_count() - 1));
    return items.back();
  }
  // A queued item whose worker, started by the start command, is receiving and has written its
  // first bytes (an item turns receiving as its first bytes arrive, a moment before they are
  // in the file).
  std::shared_ptr<Tinetfile> receiving(int n) {
    auto item = queue(n, true);
    // The row is looked up because other items may have been queued earlier; a fixed row 0 would
    // start the wrong one.
    const int row = table.position_of(item.get());
    EXPECT_EQ(start_command(table, {row}).workers_started, 1);
    EXPECT_TRUE(eventually(
        [&] { return item->status.load() == Status::receiving && item->received.load() > 0; }));
    return item;
  }
  // The worker's thread holds a reference until it ends. `others` are the table's, the list
  // `items` and the test's own local copy when it keeps one.
  static bool worker_gone(const std::shared_ptr<Tinetfile>& item, long others) {
    // The count must match exactly. An item in the table, in `items` and in a local copy gives 3;
    // without the local copy, or once it has left the table, it gives 2.
    return eventually([&] { return item.use_count() == others; });
  }
  static bool has_run(Tinetfile& item) {
    std::lock_guard lock(item.io_mutex);
    return item.active_run != 0;
  }
  static std::string route(int n) { return "/s/" + std::to_string(n); }
  std::string output(int n) const { return dir.file("t" + std::to_string(n) + ".mp4"); }
  // The sidecar is named after the id and the video after the title, so item 0 has v0.info beside
  // t0.mp4.
  std::string sidecar(int n) const { return dir.file("v" + std::to_string(n) + ".info"); }
  std::string stream(int n) const { return demo::stream_bytes(static_cast<uint32_t>(n + 10), 0, kSize); }
  // There must have been a request on the route, since back() on an empty list is undefined. A
  // request without a Range header reads as an empty string.
  std::string last_range(int n) const { return site.requests_for(route(n)).back().header("Range"); }
  static std::optional<std::string> dllist() {
    auto key = RegistryKey::open(kSettingsKey);
    if (!key) return std::nullopt;
    return key->read_string("dllist");
  }

  // Members are destroyed in reverse order, so the registry setup declared first outlasts the
  // table, the folder and the site.
  registry_test::TemporaryConfig config;
  demo::DemoSite site;
  TempDir dir;
  DownloadTable table;
  std::vector<std::shared_ptr<Tinetfile>> items;
};

TEST_F(CommandWorkers, PauseStopsAReceivingItemAndKeepsItsBytes) {
  auto item = receiving(0);
  EXPECT_EQ(pause_command(table, {0}).items, 1);
  EXPECT_EQ(item->status.load(), Status::idle);
  // The file size is stable only once the worker has let go of the item, so everything about the
  // file is checked after this.
  ASSERT_TRUE(worker_gone(item, 3));
  EXPECT_EQ(item->status.load(), Status::idle);  // the stopped run wrote nothing more
  EXPECT_FALSE(has_run(*item));
  const int64_t held = static_cast<int64_t>(fs::file_size(output(0)));
  EXPECT_GT(held, 0);
  EXPECT_EQ(held, item->received.load());
  // The strings are compared inside EXPECT_TRUE so that a failure doesn't print hundreds of
  // thousands of bytes.
  EXPECT_TRUE(read_file(output(0)) == stream(0).substr(0, static_cast<std::size_t>(held)));
  EXPECT_TRUE(fs::exists(sidecar(0)));
}

TEST_F(CommandWorkers, StartOnAReceivingItemLeavesItsRunAlone) {
  auto item = receiving(0);
  uint64_t run = 0;
  {
    // The lock is held in its own scope so that it is free again before start_command, which may
    // need the same mutex.
    std::lock_guard lock(item->io_mutex);
    run = item->active_run;
  }
  const std::size_t requests = site.requests_for(route(0)).size();
  const CommandResult result = start_command(table, {0});
  EXPECT_EQ(result.items, 0);
  EXPECT_EQ(result.workers_started, 0);
  EXPECT_EQ(item->status.load(), Status::receiving);
  std::lock_guard lock(item->io_mutex);
  // The same run number shows that the run was left alone; a stopped and restarted one could also
  // read as receiving.
  EXPECT_EQ(item->active_run, run);
  EXPECT_EQ(site.requests_for(route(0)).size(), requests);
}

TEST_F(CommandWorkers, StartResumesAPausedItemFromItsPartialFile) {
  auto item = receiving(0);
  pause_command(table, {0});
  ASSERT_TRUE(worker_gone(item, 3));
  const int64_t held = static_cast<int64_t>(fs::file_size(output(0)));
  serve(0, false);

  const CommandResult result = start_command(table, {0});
  EXPECT_EQ(result.workers_started, 1);
  ASSERT_TRUE(worker_gone(item, 3));
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_EQ(last_range(0), "bytes=" + std::to_string(held) + "-");
  EXPECT_TRUE(read_file(output(0)) == stream(0));
}

TEST_F(CommandWorkers, RestartOfAPausedItemDeletesThePartialFileAndStartsFromTheFirstByte) {
  auto item = receiving(0);
  pause_command(table, {0});
  ASSERT_TRUE(worker_gone(item, 3));
  ASSERT_TRUE(fs::exists(sidecar(0)));  // a resume would be possible
  serve(0, false);

  const CommandResult result = restart_command(table, {0});
  EXPECT_EQ(result.workers_started, 1);
  // Only the video is counted, although the sidecar was there too; delete_file_command counts
  // both.
  EXPECT_EQ(result.files_deleted, 1);
  ASSERT_TRUE(worker_gone(item, 3));
  EXPECT_EQ(item->status.load(), Status::complete_new);
  // No Range header was sent, so the run didn't resume even though the sidecar would have allowed
  // it.
  EXPECT_EQ(last_range(0), "");
  EXPECT_TRUE(read_file(output(0)) == stream(0));
}

TEST_F(CommandWorkers, RestartOfAReceivingItemGoesThroughItsWorkerAndThenWaits) {
  auto item = receiving(0);
  const CommandResult result = restart_command(table, {0});
  EXPECT_EQ(result.items, 1);
  // The live run is left to finish the job, so the command starts nothing itself. The item ends up
  // idle with its files gone, and a further restart is needed to download again.
  EXPECT_EQ(result.workers_started, 0);
  // The files may still be there when the command returns, so the wait has to come before the
  // checks on them.
  ASSERT_TRUE(worker_gone(item, 3));
  EXPECT_EQ(item->status.load(), Status::idle);
  EXPECT_FALSE(fs::exists(output(0)));
  EXPECT_FALSE(fs::exists(sidecar(0)));
  EXPECT_FALSE(has_run(*item));

  // A second restart starts it afresh.
  serve(0, false);
  EXPECT_EQ(restart_command(table, {0}).workers_started, 1);
  ASSERT_TRUE(worker_gone(item, 3));
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_EQ(last_range(0), "");
  EXPECT_TRUE(read_file(output(0)) == stream(0));
}

TEST_F(CommandWorkers, StartOnSixQueuedRowsStartsSixWorkersAtOnce) {
  for (int n = 0; n < 6; ++n) queue(n, true);
  // The start command has no limit on active items, unlike scheduler_tick: rows 0 to 5 all get a
  // worker in one call.
  const CommandResult result = start_command(table, select_all_rows(6));
  EXPECT_EQ(result.workers_started, 6);
  for (const auto& item : items) EXPECT_TRUE(has_run(*item));
  EXPECT_TRUE(eventually([&] {
    // All six must be receiving in the same pass. The slow streams keep the early ones from
    // finishing before the last has begun.
    for (const auto& item : items)
      if (item->status.load() != Status::receiving) return false;
    return true;
  }));
  pause_command(table, select_all_rows(6));
  for (const auto& item : items) {
    ASSERT_TRUE(worker_gone(item, 2));
    EXPECT_EQ(item->status.load(), Status::idle);
  }
}

// The rows start leaves alone are in command_rules_test.cpp.
TEST_F(CommandWorkers, StartGivesEveryQueuedPausedOrFailedItemANewRun) {
  const std::vector<Status> before = {Status::queued, Status::idle, Status::incomplete,
                                      Status::no_source, Status::open_failed};
  for (std::size_t n = 0; n < before.size(); ++n) queue(static_cast<int>(n), false)->status = before[n];
  const CommandResult result = start_command(table, select_all_rows(static_cast<int>(before.size())));
  EXPECT_EQ(result.workers_started, static_cast<int>(before.size()));
  for (std::size_t n = 0; n < before.size(); ++n) {
    ASSERT_TRUE(worker_gone(items[n], 2));
    EXPECT_EQ(items[n]->status.load(), Status::complete_new) << n;
    EXPECT_TRUE(read_file(output(static_cast<int>(n))) == stream(static_cast<int>(n))) << n;
  }
}

TEST_F(CommandWorkers, RestartOfEveryStoppedStatusDownloadsFromTheFirstByte) {
  const std::vector<Status> before = {Status::queued,       Status::idle,       Status::complete,
                                      Status::complete_new, Status::incomplete, Status::no_source,
                                      Status::open_failed};
  for (std::size_t n = 0; n < before.size(); ++n) {
    const int i = static_cast<int>(n);
    queue(i, false)->status = before[n];
    // A file with foreign bytes and a sidecar that would let a run resume it.
    write_file(output(i), "not the stream");
    write_file(sidecar(i), std::to_string(kSize) + "\r\n" + output(i) + "\r\nt.mp4\r\nmp4\r\n");
  }
  const CommandResult result = restart_command(table, select_all_rows(static_cast<int>(before.size())));
  EXPECT_EQ(result.workers_started, static_cast<int>(before.size()));
  EXPECT_EQ(result.files_deleted, static_cast<int>(before.size()));
  for (std::size_t n = 0; n < before.size(); ++n) {
    const int i = static_cast<int>(n);
    ASSERT_TRUE(worker_gone(items[n], 2));
    EXPECT_EQ(items[n]->status.load(), Status::complete_new) << n;
    EXPECT_EQ(last_range(i), "") << n;
    EXPECT_TRUE(read_file(output(i)) == stream(i)) << n;
    EXPECT_TRUE(fs::exists(sidecar(i))) << n;
  }
}

TEST_F(CommandWorkers, CtrlDelOnAReceivingRowStopsItDeletesItsFilesAndRemovesIt) {
  queue(0, false);
  auto item = receiving(1);
  queue(2, false);
  const CommandResult result = delete_file_command(table, {1});
  // There is no wait before this check: the command itself returns only after the run is over, so
  // the files are closed when they are deleted.
  EXPECT_FALSE(has_run(*item));  // stopped before its files went
  EXPECT_FALSE(item->file_open.load());
  EXPECT_EQ(result.items, 1);
  // The video and its sidecar count as one each.
  EXPECT_EQ(result.files_deleted, 2);
  ASSERT_TRUE(worker_gone(item, 2));  // the table let go of it
  // The stopped run brought back neither file.
  EXPECT_FALSE(fs::exists(output(1)));
  EXPECT_FALSE(fs::exists(sidecar(1)));
  EXPECT_EQ(table.download_count(), 2);
  EXPECT_EQ(table.position_of(item.get()), -1);
  // The stored list keeps the ids in row order, each followed by CRLF, and the removed v1 is gone
  // from between its neighbours.
  EXPECT_EQ(dllist(), "v0\r\nv2\r\n");
}

TEST_F(CommandWorkers, DeleteItemOnAReceivingRowLeavesItsTransferRunningToTheEnd) {
  auto item = receiving(0);
  queue(1, false);
  const CommandResult result = delete_item_command(table, {0});
  EXPECT_EQ(result.items, 1);
  // Removal takes the item out of the table at once but doesn't stop the run, whose own reference
  // keeps the item alive.
  EXPECT_EQ(table.position_of(item.get()), -1);
  EXPECT_EQ(dllist(), "v1\r\n");
  // Out of the table, the run goes on writing its own item to the end.
  ASSERT_TRUE(worker_gone(item, 2));
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_TRUE(read_file(output(0)) == stream(0));
  EXPECT_TRUE(fs::exists(sidecar(0)));
}

TEST_F(CommandWorkers, CommandsAimAtItemsNotAtRowsThatMoveMeanwhile) {
  for (int n = 0; n < 4; ++n) queue(n, true);
  // Rows 1 and 3 are removed, last first; rows 0 and 2 keep their items.
  delete_item_command(table, {1, 3});
  ASSERT_EQ(table.download_count(), 2);
  // With row 1 gone, the item that was in row 2 moves up to row 1, so row 1 now means items[2].
  EXPECT_EQ(table.at(1), items[2]);
  EXPECT_EQ(start_command(table, {1}).workers_started, 1);
  EXPECT_TRUE(has_run(*items[2]));
  EXPECT_FALSE(has_run(*items[0]));
  // This item was in row 3 and has left the table, so the start on row 1 must not reach it.
  EXPECT_FALSE(has_run(*items[3]));
  pause_command(table, {1});
  ASSERT_TRUE(worker_gone(items[2], 2));
}

}  // namespace
}  // namespace zephyra::testing

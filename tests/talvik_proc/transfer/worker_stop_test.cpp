// Pausing, stopping and deleting a running transfer from another thread.
#include <filesystem>
#include <thread>

#include "support/wait.h"
#include "talvik_proc/sidecar.h"
#include "transfer_fixture.h"

namespace zephyra::testing {
namespace {

class WorkerStop : public TransferTest {
 protected:
  // A stream slow enough that the worker sits in a blocked read most of the time.
  std::shared_ptr<Tinetfile> start_slow(int64_t size = 400000) {
    demo::StreamOptions slow;
    slow.seed = 3;
    slow.drip_bytes_per_second = 40000;
    slow.etag = "\"v1\"";  // a resume then starts where the file ends
    site.add_stream("/v/clip", size, slow);
    auto item = queue("/v/clip");
    item->status = Status::idle;
    EXPECT_TRUE(start_worker(item));
    EXPECT_TRUE(eventually([&] { return item->received.load() > 0; }));
    return item;
  }
  // The worker's thread holds its own reference until it ends.
  static bool worker_gone(const std::shared_ptr<Tinetfile>& item, long others) {
    return eventually([&] { return item.use_count() == others; });
  }
};

TEST_F(WorkerStop, StopDuringABlockedReadLeavesTheItemAsThePauseCommandSetsIt) {
  auto item = start_slow();
  EXPECT_EQ(item->status.load(), Status::receiving);
  stop_transfer(*item);
  settle_stop(*item);  // as the pause command does after the stop
  ASSERT_TRUE(worker_gone(item, 2));  // the table's reference and ours

  const int64_t held = static_cast<int64_t>(std::filesystem::file_size(output()));
  EXPECT_EQ(item->status.load(), Status::idle);
  EXPECT_FALSE(item->file_open.load());
  EXPECT_EQ(held, item->received.load());
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(3, 0, held));
  EXPECT_TRUE(std::filesystem::exists(sidecar()));

  // Started again, it resumes from the kept bytes.
  demo::StreamOptions fast;
  fast.seed = 3;
  fast.etag = "\"v1\"";
  site.add_stream("/v/clip", 400000, fast);
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_EQ(site.requests_for("/v/clip").back().header("Range"),
            "bytes=" + std::to_string(held) + "-");
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(3, 0, 400000));
}

TEST_F(WorkerStop, PauseRequestWithoutStopIsHonouredBetweenReads) {
  auto item = start_slow();
  item->status = Status::pause_request;
  ASSERT_TRUE(worker_gone(item, 2));
  EXPECT_EQ(item->status.load(), Status::idle);
  EXPECT_FALSE(item->file_open.load());
  std::lock_guard lock(item->io_mutex);
  EXPECT_EQ(item->url_handle, nullptr);
  EXPECT_EQ(item->inet_handle, nullptr);
  EXPECT_EQ(item->outfile, nullptr);
  EXPECT_TRUE(std::filesystem::exists(output()));
}

TEST_F(WorkerStop, DeleteRequestRemovesTheFileAndItsSidecar) {
  auto item = start_slow();
  const int64_t before = item->received.load();
  item->status = Status::delete_request;
  ASSERT_TRUE(worker_gone(item, 2));
  EXPECT_EQ(item->status.load(), Status::idle);
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_FALSE(std::filesystem::exists(sidecar()));
  EXPECT_GE(item->received.load(), before);
}

TEST_F(WorkerStop, ItemRemovedFromTheTableFinishesForItsWorker) {
  site.add_stream("/v/other", 10);
  queue("/v/other", "first", "other");
  auto item = start_slow(120000);
  ASSERT_TRUE(table.remove(1));
  ASSERT_TRUE(table.remove(0));
  EXPECT_EQ(table.download_count(), 0);
  ASSERT_TRUE(worker_gone(item, 1));
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(3, 0, 120000));
}

TEST_F(WorkerStop, AnItemHasOneWorkerAtATime) {
  auto item = start_slow();
  EXPECT_FALSE(start_worker(item));
  stop_transfer(*item);
  item->status = Status::idle;
  // After a stop the old run is disowned, so a new one may start at once.
  EXPECT_TRUE(start_worker(item));
  stop_transfer(*item);
  item->status = Status::idle;
  ASSERT_TRUE(worker_gone(item, 2));
}

TEST_F(WorkerStop, StopBeforeTheThreadRunsStopsThatRun) {
  site.add_stream("/v/clip", 50000);
  auto item = queue("/v/clip");
  item->status = Status::idle;
  const uint64_t run = claim_run(*item);
  stop_transfer(*item);
  item->status = Status::idle;
  download_worker(item, run);
  EXPECT_EQ(item->status.load(), Status::idle);
  EXPECT_TRUE(site.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST_F(WorkerStop, StopWithoutWorkerOnlyWritesThePauseRequest) {
  site.add_stream("/v/clip", 10);
  auto item = queue("/v/clip");
  stop_transfer(*item);
  EXPECT_EQ(item->status.load(), Status::pause_request);
  EXPECT_FALSE(item->file_open.load());
  EXPECT_TRUE(site.requests().empty());
}

// Stops that land anywhere in a run: whatever the run was doing, after the stop it writes
// nothing more into the item or the file.
TEST_F(WorkerStop, StoppedRunWritesNothingMore) {
  site.add_stream("/v/clip", 3000000);
  auto item = queue("/v/clip");
  for (int round = 0; round < 20; ++round) {
    item->status = Status::idle;
    ASSERT_TRUE(start_worker(item));
    std::this_thread::sleep_for(std::chrono::microseconds(round * 500));
    stop_transfer(*item);
    item->status = Status::incomplete;  // a value only the test writes
    // The stop never waits on the disk: a write the run began before it may still be ending.
    // Once it has, nothing changes any more.
    { std::lock_guard settled(item->write_mutex); }
    const int64_t received = item->received.load();
    ASSERT_TRUE(worker_gone(item, 2));
    EXPECT_EQ(item->status.load(), Status::incomplete);
    EXPECT_EQ(item->received.load(), received);
    EXPECT_FALSE(item->file_open.load());
    if (std::filesystem::exists(output())) {
      EXPECT_TRUE(read_file(output()) ==
                  demo::stream_bytes(1, 0, std::filesystem::file_size(output())));
    }
  }
}

}  // namespace
}  // namespace zephyra::testing

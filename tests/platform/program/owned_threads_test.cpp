// The owner of threads: its end tells the stops and joins, what escapes a work is caught and
// logged, and a start it refuses never runs the work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/log/log.h"
#include "platform/program/owned_threads.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

// Work that waits until told to stop, then leaves a mark it did so.
struct StoppableWork {
  std::mutex mutex;
  std::condition_variable told;
  bool stop = false;     // mutex
  bool stopped = false;  // mutex
  void run() {
    std::unique_lock lock(mutex);
    told.wait(lock, [this] { return stop; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // still busy when told
    stopped = true;
  }
  void tell() {
    std::lock_guard lock(mutex);
    stop = true;
    told.notify_all();
  }
  bool ended() {
    std::lock_guard lock(mutex);
    return stopped;
  }
};

TEST(OwnedThreads, TheEndStopsAndJoinsEveryThread) {
  StoppableWork works[3];
  std::atomic<bool> unstoppable_done{false};
  {
    OwnedThreads owner;
    for (StoppableWork& work : works)
      ASSERT_TRUE(owner.start("test: a stoppable work", [&work] { work.run(); }, [&work] { work.tell(); }));
    // One without a stop: the end waits for it all the same.
    ASSERT_TRUE(owner.start("test: a short work", [&unstoppable_done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      unstoppable_done = true;
    }));
    EXPECT_EQ(owner.running(), 4u);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(works[i].ended());
  }
  EXPECT_TRUE(unstoppable_done.load());
}

TEST(OwnedThreads, AnEscapedExceptionIsLoggedAndTheOwnerGoesOn) {
  testing::TempDir folder;
  log::use_file(folder.file("zephyra.log"));
  struct Row {
    const char* what;
    std::function<void()> work;
    const char* logged;
  };
  const Row rows[] = {
      {"test: a runtime error", [] { throw std::runtime_error("the work failed"); }, "the work failed"},
      {"test: a number thrown", [] { throw 7; }, "unknown type"},
  };
  OwnedThreads owner;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(owner.start(row.what, row.work));
  }
  std::atomic<bool> later_ran{false};
  ASSERT_TRUE(owner.start("test: after the failures", [&later_ran] { later_ran = true; }));
  owner.end();
  EXPECT_TRUE(later_ran.load());
  const std::string logged = testing::read_file(folder.file("zephyra.log"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_NE(logged.find(std::string(row.what) + ": swallowed"), std::string::npos) << logged;
    EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
  }
  log::use_file({});
}

TEST(OwnedThreads, AnEndedOwnerRefusesAndTheWorkNeverRuns) {
  OwnedThreads owner;
  owner.end();
  std::atomic<bool> ran{false};
  EXPECT_FALSE(owner.start("test: too late", [&ran] { ran = true; }));
  owner.end();  // again: nothing left to do
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(owner.running(), 0u);
}

}  // namespace
}  // namespace zephyra

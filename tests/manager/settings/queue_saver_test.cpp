// The program's queue saver: resolver threads that fail to store the queue at the same moment
// tell the user once between them, and a store that works tells nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "manager/queue_saver.h"
#include "platform/store/registry_support.h"

namespace zephyra {
namespace {

// Every notice the saver gives, from whichever thread.
struct Notices {
  void operator()(const std::string& reason) {
    const std::lock_guard<std::mutex> hold(mutex);
    reasons.push_back(reason);
  }
  std::mutex mutex;
  std::vector<std::string> reasons;  // guarded by mutex
};

// `threads` threads save `rounds` times each, all starting together; how many saves stored.
int save_together(QueueSaver& saver, int threads, int rounds) {
  std::latch start(threads);
  std::atomic<int> stored{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < threads; ++t)
    savers.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < rounds; ++i) stored += saver.save().stored ? 1 : 0;
    });
  for (auto& thread : savers) thread.join();
  return stored.load();
}

class QueueSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.ok());
    ASSERT_EQ(table.add_download("http://site/a", "/v", "a", "mp4", "Aaaa1", 0), AddResult::added);
    saver.set_notice([this](const std::string& reason) { notices(reason); });
  }
  // A plain file as the configuration folder: nothing can be stored, by root either.
  void break_store() {
    const auto blocked = config.folder() / "blocked";
    std::ofstream(blocked) << "x";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  }
  void mend_store() { setenv("XDG_CONFIG_HOME", config.folder().c_str(), 1); }

  registry_test::TemporaryConfig config;
  DownloadTable table;
  Notices notices;
  QueueSaver saver{table};
};

TEST_F(QueueSaverTest, SaversFailingTogetherTellOnce) {
  break_store();
  EXPECT_EQ(save_together(saver, 8, 10), 0);
  ASSERT_EQ(notices.reasons.size(), 1u);
  EXPECT_NE(notices.reasons[0].find("Not a directory"), std::string::npos) << notices.reasons[0];
  EXPECT_TRUE(saver.told());

  // Once a run: a store that comes back and fails again is not told a second time.
  mend_store();
  EXPECT_TRUE(saver.save().stored);
  break_store();
  EXPECT_FALSE(saver.save().stored);
  EXPECT_EQ(notices.reasons.size(), 1u);
}

TEST_F(QueueSaverTest, AStoreThatWorksTellsNothing) {
  EXPECT_EQ(save_together(saver, 4, 10), 40);
  EXPECT_TRUE(notices.reasons.empty());
  EXPECT_FALSE(saver.told());
  const auto key = RegistryKey::open(registry_test::kSettingsKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->read_string("dllist"), "Aaaa1\r\n");
}

}  // namespace
}  // namespace zephyra

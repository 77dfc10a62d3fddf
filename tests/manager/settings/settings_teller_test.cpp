// The settings model tells its observers through its teller: a load on the store's thread and a
// change on any thread are told on the teller's one thread, as the window's UI thread is.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "manager/settings_model.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"

namespace zephyra {
namespace {

// A thread that runs what it is handed, in order, as an event loop does.
class LoopThread {
 public:
  LoopThread() : thread_([this](std::stop_token stop) { run(stop); }) {}
  ~LoopThread() {
    thread_.request_stop();
    wake_.notify_all();
  }
  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }
  // Returns once everything posted before it has run.
  void drain() {
    std::promise<void> done;
    post([&done] { done.set_value(); });
    done.get_future().wait();
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  void run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop.stop_requested() || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;  // mutex_
  std::jthread thread_;                     // last: runs once the queue is there
};

TEST(SettingsTeller, ChangesAndLoadsAreToldOnTheTellersThread) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  {
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->write_integer("maxdls", 7));
  }
  LoopThread loop;
  SettingsModel settings;
  settings.set_teller([&loop](std::function<void()> telling) { loop.post(std::move(telling)); });
  std::mutex mutex;
  std::vector<std::thread::id> changes, loads;  // mutex
  const SettingsModel::Observation watch = settings.observe(
      [&](Setting) {
        std::lock_guard lock(mutex);
        changes.push_back(std::this_thread::get_id());
      },
      [&](const SettingsLoad&) {
        std::lock_guard lock(mutex);
        loads.push_back(std::this_thread::get_id());
      });

  struct Row {
    const char* what;
    std::function<void()> act;
    std::size_t loads;
  };
  const Row rows[] = {
      {"a load on the store's thread",
       [&] {
         std::promise<void> loaded;
         settings.store_then_load({}, [&loaded](bool, const SettingsLoad&) { loaded.set_value(); });
         loaded.get_future().wait();
       },
       1},
      {"a load on the caller's thread", [&] { settings.load(); }, 1},
      {"a change on another thread", [&] { std::thread([&] { settings.set(Setting::retries, 9); }).join(); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    {
      std::lock_guard lock(mutex);
      changes.clear();
      loads.clear();
    }
    settings.set(Setting::maxdls, 1);  // so each load changes a value again
    row.act();
    loop.drain();
    std::lock_guard lock(mutex);
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(loads.size(), row.loads);
    for (const std::thread::id told : changes) EXPECT_EQ(told, loop.id());
    for (const std::thread::id told : loads) EXPECT_EQ(told, loop.id());
  }
}

}  // namespace
}  // namespace zephyra

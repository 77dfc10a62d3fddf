// The stored speed limit: KB/s of 1024 bytes for all downloads together while switched on, in
// place of none, the run's own (--limit-rate) over it; running transfers follow a change at
// once. Real runs over the demo site with several connections a file, the settings on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "demo_site/demo_site.h"
#include "manager/session.h"
#include "platform/store/registry_support.h"
#include "support/temp_dir.h"

namespace zephyra::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct SpeedLimitTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(config.ok());
    settings.set(Setting::retries, 0);
  }
  registry_test::TemporaryConfig config;
  SettingsModel settings;
  Candidates candidates;
  RecordingShell shell;
  Session session{settings, candidates, shell};
};

TEST_F(SpeedLimitTest, TheStoredLimitHoldsWhileOnAndTheRunsOwnOverIt) {
  const struct {
    const char* name;
    int32_t kb;
    int32_t on;
    int64_t run;       // set_receive_limit's bytes per second
    int64_t expected;  // bytes per second the transfers follow
  } rows[] = {
      {"off", 200, 0, 0, 0},
      {"on", 200, 1, 0, 200 * 1024},
      {"on without a number", 0, 1, 0, 0},
      {"a negative number", -5, 1, 0, 0},
      {"the run's own over it", 200, 1, 5000, 5000},
      {"the run's own while off", 200, 0, 7000, 7000},
      {"the run's own given back", 300, 1, 0, 300 * 1024},
      {"the largest number", 2147483647, 1, 0, int64_t{2147483647} * 1024},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    session.set_receive_limit(row.run);
    settings.set(Setting::speedlimit, row.kb);
    settings.set(Setting::speedlimiton, row.on);
    // No step in between: what runs follows the change at once.
    EXPECT_EQ(session.receive_limit(), row.expected);
    EXPECT_EQ(session.run_policy().receive_limit->bytes_per_second(), row.expected);
  }
}

TEST_F(SpeedLimitTest, ALoadOfTheStoreBringsItsLimit) {
  settings.set(Setting::speedlimit, 64);
  settings.set(Setting::speedlimiton, 1);
  settings.store({Setting::speedlimit, Setting::speedlimiton});
  settings.flush();
  SettingsModel fresh;
  Session other{fresh, candidates, shell};
  EXPECT_EQ(other.receive_limit(), 0);
  fresh.load();
  EXPECT_EQ(other.receive_limit(), 64 * 1024);
}

// Bytes of every item together, sampled as the session steps.
int64_t received(Session& session) {
  int64_t sum = 0;
  for (const auto& item : session.table().snapshot()) sum += item->received.load();
  return sum;
}

// Steps as the window does for `span`; the bytes a second received meanwhile, over the time
// that really went by.
double rate_over(Session& session, std::chrono::milliseconds span) {
  const int64_t before = received(session);
  const auto start = Clock::now();
  while (Clock::now() < start + span) {
    session.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int64_t bytes = received(session) - before;
  return static_cast<double>(bytes) / std::chrono::duration<double>(Clock::now() - start).count();
}

// Two files at once, each on several connections, share one limit; a new limit holds from the
// next second on. A lower limit keeps the test short.
TEST_F(SpeedLimitTest, AllTransfersTogetherKeepToItOverRealSockets) {
  demo::DemoSite site;
  ASSERT_TRUE(site.start());
  TempDir dir;
  constexpr int64_t kSize = int64_t{6} << 20;  // more than the test receives
  SegmentPolicy parts;
  parts.min_left = 256 << 10;
  parts.min_part = 128 << 10;
  session.set_connection_thresholds(parts);
  settings.set(Setting::connections, 4);
  settings.set(Setting::speedlimit, 200);
  settings.set(Setting::speedlimiton, 1);
  for (const char* name : {"one", "two"}) {
    site.add_stream(std::string("/") + name, kSize, {.seed = 7});
    ASSERT_EQ(session.table().add_download(site.base_url() + "/" + name, dir.path(), name, "mp4", name, kSize),
              AddResult::added);
  }
  const auto off_by = [](double measured, double limit) { return std::abs(measured - limit) / limit; };
  const double first = 200 * 1024;
  const double at_first = rate_over(session, std::chrono::seconds(5));
  EXPECT_LE(off_by(at_first, first), 0.10) << at_first << " B/s against " << first;

  // Several connections a file carried it.
  for (const char* name : {"/one", "/two"})
    EXPECT_GE(site.requests_for(name).size(), 2u) << name;

  const double second = 400 * 1024;
  settings.set(Setting::speedlimit, 400);
  // A reader's wait begun at the old rate ends within a tenth of a second of it.
  const double at_once = rate_over(session, std::chrono::seconds(1));
  EXPECT_LE(off_by(at_once, second), 0.15) << at_once << " B/s in the first second against " << second;
  const double after = rate_over(session, std::chrono::seconds(5));
  EXPECT_LE(off_by(after, second), 0.10) << after << " B/s against " << second;
  for (const auto& item : session.table().snapshot()) EXPECT_LT(item->received.load(), kSize);
  session.stop_runs();
}

}  // namespace
}  // namespace zephyra::testing

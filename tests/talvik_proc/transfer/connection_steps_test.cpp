// How many connections a file adds, window by window, against the servers it meets: one that
// holds each connection to a rate, one that shares one rate among all, one that lets each
// connection's first megabytes through at full speed, and a number the user chose.
#include "talvik_proc/connection_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace zephyra {
namespace {

constexpr double kMiB = 1 << 20;
constexpr int64_t kLeft = int64_t{190} << 20;

struct Window {
  double mib_per_second;  // what the window measured with the connections open then
  int adds;               // what the steps ask to add after it
};

struct Row {
  const char* name;
  int connections;  // the user's choice, 0: as many as help
  std::vector<Window> windows;
  int open_at_end;
  int kept;
  bool adding;
};

TEST(ConnectionStepsTest, AddsWhileEachStepRaisesTheRate) {
  const Row rows[] = {
      {"each connection held to a rate", 0, {{1, 3}, {4, 4}, {8, 0}, {8, 0}}, 8, 8, true},
      // The step to four gains nothing; a second look once the rate settled adds one, which
      // gains nothing either: five stay open and adding stops.
      {"one rate shared by all", 0, {{10, 3}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 1}, {10, 0}, {10, 0}}, 5, 5, false},
      // nginx's limit_rate_after: the first window is the first connection's burst, the one after
      // the step missed the new connections' bursts. The second look meets a new burst.
      {"each connection's first megabytes at full speed",
       0,
       {{40, 3}, {44, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 1}, {44, 3}, {120, 0}, {8, 0}},
       8,
       8,
       true},
      {"a number the user chose", 3, {{1, 2}, {1, 0}, {3, 0}}, 3, 3, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SegmentPolicy policy;
    policy.connections = row.connections;
    const int most = row.connections == 0 ? kMaxConnectionsPerFile : row.connections;
    ConnectionSteps steps(policy, most, true);
    auto now = ConnectionSteps::Clock::time_point{} + std::chrono::hours(1);
    int open = 1;
    for (std::size_t i = 0; i < row.windows.size(); ++i) {
      now += policy.measure;
      const int adds = steps.window(row.windows[i].mib_per_second * kMiB, open, kLeft, now);
      EXPECT_EQ(adds, row.windows[i].adds) << "window " << i + 1;
      steps.added(adds, open);
      open += adds;
    }
    EXPECT_EQ(open, row.open_at_end);
    EXPECT_EQ(steps.kept(), row.kept);
    EXPECT_EQ(steps.adding(), row.adding);
  }
}

TEST(ConnectionStepsTest, AddsNothingWhereAnotherConnectionCantHelp) {
  SegmentPolicy policy;
  const struct {
    const char* name;
    double mib_per_second;
    int64_t left;
    bool may_add;
  } rows[] = {
      {"less left than another connection is worth", 1, policy.min_left - 1, true},
      {"done within the soon limit at its rate", 100, int64_t{200} << 20, true},
      {"parts refused or not served", 1, kLeft, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConnectionSteps steps(policy, kMaxConnectionsPerFile, row.may_add);
    auto now = ConnectionSteps::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(steps.window(row.mib_per_second * kMiB, 1, row.left, now += policy.measure), 0);
  }
}

}  // namespace
}  // namespace zephyra

// How many connections a file adds, window by window, against the servers it meets: one that
// holds each connection to a rate, one that shares one rate among all, one that lets each
// connection's first megabytes through at full speed, one known to need several, and a number
// the user chose.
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
  int start;        // what the server needed last time
  std::vector<Window> windows;
  int open_at_end;
  int kept;
  bool adding;
  int needed;  // what the next file from the server starts with; 0: nothing learnt
};

TEST(ConnectionStepsTest, AddsWhileEachStepRaisesTheRate) {
  const Row rows[] = {
      // The second connection is tried after the first, short window, then the number doubles.
      {"each connection held to a rate", 0, 1, {{1, 1}, {2, 2}, {4, 4}, {8, 0}}, 8, 8, true, 8},
      // The trial gains nothing: it stays open, no second look, adding stops.
      {"one rate shared by all", 0, 1, {{10, 1}, {10, 0}, {10, 0}, {10, 0}}, 2, 2, false, 1},
      // A server known to need two, then found to share one rate: the doubling gains nothing and
      // gets one second look once the rate settled, which gains nothing either.
      {"known to need two, sharing one rate", 0, 2, {{4, 2}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 1}, {4, 0}}, 5, 5, false, 2},
      // nginx's limit_rate_after: the window before the doubling was the bursts, the one after it
      // missed the new connections' bursts. The second look meets a new burst.
      {"each connection's first megabytes at full speed",
       0, 2,
       {{40, 2}, {44, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 1}, {44, 3}, {120, 0}, {8, 0}},
       8,
       8,
       true,
       8},
      // A server that needed four last time: the first window already has them, then doubling.
      {"known to need four", 0, 4, {{4, 4}, {8, 0}, {8, 0}}, 8, 8, true, 8},
      {"a number the user chose", 3, 1, {{1, 2}, {1, 0}, {3, 0}}, 3, 3, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SegmentPolicy policy;
    policy.connections = row.connections;
    const int most = row.connections == 0 ? kMaxConnectionsPerFile : row.connections;
    ConnectionSteps steps(policy, most, true, row.start);
    auto now = ConnectionSteps::Clock::time_point{} + std::chrono::hours(1);
    int open = row.start;
    for (std::size_t i = 0; i < row.windows.size(); ++i) {
      now += steps.next_window();
      const int adds = steps.window(row.windows[i].mib_per_second * kMiB, open, kLeft, now);
      EXPECT_EQ(adds, row.windows[i].adds) << "window " << i + 1;
      steps.added(adds, open);
      open += adds;
    }
    EXPECT_EQ(open, row.open_at_end);
    EXPECT_EQ(steps.kept(), row.kept);
    EXPECT_EQ(steps.adding(), row.adding);
    EXPECT_EQ(steps.needed(), row.needed);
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
      {"done within the soon limit at its rate", 1000, int64_t{200} << 20, true},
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

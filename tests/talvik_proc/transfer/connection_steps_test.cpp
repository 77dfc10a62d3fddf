// How many connections a file adds, window by window, against the servers it meets: one that
// holds each connection to a rate, one that shares one rate among all, one whose single
// connection fills the line, one that sends each connection's first second at once, one that
// holds a few connections at most, one known to need several, one whose first burst outruns the
// fast line, and a number the user chose.
#include "talvik_proc/connection_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace zephyra {
namespace {

constexpr double kMiB = 1 << 20;
constexpr int64_t kLeft = int64_t{190} << 20;

struct Window {
  double mib_per_second;  // what the window measured with the connections open then
  double each_added;      // what each connection the last step added moved in it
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
      {"each connection held to a rate", 0, 1, {{1, 0, 1}, {2, 1, 2}, {4, 1, 4}, {8, 1, 0}}, 8, 8, true, 8},
      // The trial gets a share taken from the first: it stays open, adding stops.
      {"one rate shared by all", 0, 1, {{10, 0, 1}, {10, 5, 0}, {10, 0, 0}}, 2, 2, false, 1},
      {"one connection fills the line", 0, 1, {{100, 0, 1}, {100, 50, 0}}, 2, 2, false, 1},
      // nginx's limit_rate: each connection's first second at once, the rest a second at a time.
      // Each new one's burst is the first one's: the rate rises though the older ones wait.
      {"each connection's first second at once", 0, 1, {{40, 0, 1}, {40, 40, 2}, {80, 40, 4}, {160, 40, 0}}, 8, 8, true, 8},
      {"a server that holds four connections at most", 0, 1, {{1, 0, 1}, {2, 1, 2}, {4, 1, 4}, {4, 0.5, 0}}, 8, 8, false, 4},
      // A server that needed four last time: the first window already has them, then doubling.
      {"known to need four", 0, 4, {{4, 0, 4}, {8, 1, 0}, {8, 0, 0}}, 8, 8, true, 8},
      // A throttle whose first second comes faster than the fast line: nothing is added until
      // the burst is over, then each new connection's burst is judged against the first's.
      {"a burst beyond the fast line", 0, 1, {{500, 0, 0}, {40, 0, 1}, {540, 500, 2}, {1000, 500, 4}, {2000, 500, 0}}, 8, 8, true, 8},
      {"a number the user chose", 3, 1, {{1, 0, 2}, {1, 0, 0}, {3, 0, 0}}, 3, 3, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SegmentPolicy policy;
    policy.connections = row.connections;
    const int most = row.connections == 0 ? kMaxConnectionsPerFile : row.connections;
    ConnectionSteps steps(policy, most, true, row.start);
    int open = row.start;
    for (std::size_t i = 0; i < row.windows.size(); ++i) {
      const Window& w = row.windows[i];
      const int adds = steps.window(w.mib_per_second * kMiB, w.each_added * kMiB, open, kLeft);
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

// A 16 MiB file behind nginx's limit_rate has room for six parts, not the eight the last step
// asked for; every step helped, so the server's next file starts with eight, each part within
// one burst.
TEST(ConnectionStepsTest, AStepTheFileCutShortIsRememberedWhole) {
  SegmentPolicy policy;
  ConnectionSteps steps(policy, kMaxConnectionsPerFile, true);
  const struct {
    double mib_per_second, each_added;
    int asks, added;
  } windows[] = {{40, 0, 1, 1}, {40, 40, 2, 2}, {80, 40, 4, 2}, {120, 40, 2, 0}};
  int open = 1;
  for (const auto& w : windows) {
    EXPECT_EQ(steps.window(w.mib_per_second * kMiB, w.each_added * kMiB, open, kLeft), w.asks);
    steps.added(w.added, open);
    open += w.added;
  }
  EXPECT_EQ(steps.kept(), 6);
  EXPECT_EQ(steps.needed(), 8);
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
      // Loopback or a fast LAN: a part's join would cost what its connection gains.
      {"one connection at the fast line", 256, int64_t{1} << 30, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConnectionSteps steps(policy, kMaxConnectionsPerFile, row.may_add);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(steps.window(row.mib_per_second * kMiB, 0, 1, row.left), 0);
  }
}

// A burst that would end the file soon at its pace, then nothing: the server holds the
// connection, so the burst's pace does not make the file done soon.
TEST(ConnectionStepsTest, ABurstItsServerHeldIsNotDoneSoon) {
  SegmentPolicy policy;
  const struct {
    const char* name;
    bool held;
    int adds;
  } rows[] = {{"still flowing", false, 0}, {"held after the burst", true, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConnectionSteps steps(policy, kMaxConnectionsPerFile, true);
    EXPECT_EQ(steps.window(100 * kMiB, 0, 1, int64_t{14} << 20, row.held), row.adds);
  }
}

// A trial that helped behind bursts is followed by a connection for each burst the rest holds,
// as many as there is room for; without a burst the number doubles, and a trial that did not
// help adds none whatever the burst.
TEST(ConnectionStepsTest, ATrialThatHelpedBehindBurstsAddsOneForEachBurstLeft) {
  constexpr int64_t kBurst = int64_t{4} << 20;
  const struct {
    const char* name;
    int64_t burst;
    int64_t left;
    double each_added;
    int adds;
  } rows[] = {
      {"no burst seen: doubling", 0, int64_t{12} << 20, 100 * kMiB, 2},
      {"three bursts left", kBurst, int64_t{12} << 20, 100 * kMiB, 3},
      {"part of a burst counts as one", kBurst, (int64_t{8} << 20) + 1, 100 * kMiB, 3},
      {"more bursts than room", kBurst, int64_t{60} << 20, 100 * kMiB, 6},
      {"the trial did not help", kBurst, int64_t{60} << 20, 10 * kMiB, 0},
  };
  SegmentPolicy policy;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ConnectionSteps steps(policy, kMaxConnectionsPerFile, true);
    ASSERT_EQ(steps.window(100 * kMiB, 0, 1, kLeft, true, row.burst), 1);
    steps.added(1, 1);
    EXPECT_EQ(steps.window(200 * kMiB, row.each_added, 2, row.left, true, row.burst), row.adds);
  }
}

}  // namespace
}  // namespace zephyra

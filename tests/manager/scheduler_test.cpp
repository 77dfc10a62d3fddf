// The scheduler tick: which items start, which finished files open, the pick hand-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "demo_site/demo_site.h"
#include "manager/scheduler.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

// Fills a table with items in the given states, in order, named "0", "1", ...
void fill(DownloadTable& table, const std::vector<Status>& states) {
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::string n = std::to_string(i);
    // ASSERT_EQ returns only from this function, so an add that is refused marks the test failed
    // while the caller goes on with a shorter table.
    ASSERT_EQ(table.add_download("http://s/" + n, "/v", n, "mp4", n, 0), AddResult::added);
    // The status is written straight into the item, which puts a row in a state such as receiving
    // with no transfer behind it.
    table.at(static_cast<int>(i))->status = states[i];
  }
}

std::vector<Status> states_of(const DownloadTable& table) {
  std::vector<Status> out;
  for (const auto& item : table.snapshot()) out.push_back(item->status.load());
  return out;
}

constexpr Status Q = Status::queued, I = Status::idle, R = Status::receiving,
                 N = Status::complete_new, C = Status::complete, X = Status::incomplete;

TEST(SchedulerTick, StartsQueuedItemsInTableOrderUnderTheLimit) {
  struct Row {
    const char* name;
    int32_t maxdls;
    std::vector<Status> before;
    std::vector<Status> after;
    std::vector<int> started;
  } rows[] = {
      {"seven queued, limit five", 5, {Q, Q, Q, Q, Q, Q, Q}, {I, I, I, I, I, Q, Q}, {0, 1, 2, 3, 4}},
      {"paused items hold their places", 5, {I, I, I, I, I, Q}, {I, I, I, I, I, Q}, {}},
      {"receiving counts as active", 3, {R, Q, X, Q, Q}, {R, I, X, I, Q}, {1, 3}},
      {"finished items free places", 2, {C, X, N, Q, Q, Q}, {C, X, N, I, I, Q}, {3, 4}},
      {"limit zero", 0, {Q, Q}, {Q, Q}, {}},
      {"negative limit", -1, {Q}, {Q}, {}},
      {"more active than the limit", 1, {I, R, Q}, {I, R, Q}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DownloadTable table;
    fill(table, row.before);
    std::vector<int> started;
    Candidates candidates;
    RecordingShell shell;
    // The false switches file opening off, which is why the N in "finished items free places" is
    // still N afterwards.
    int count = scheduler_tick(
        table, {row.maxdls, false}, candidates, nullptr, shell,
        [&](const std::shared_ptr<Tinetfile>& item) {
          // position_of turns the item back into its row index, so the list records the order of
          // the calls as well as which items were started.
          started.push_back(table.position_of(item.get()));
          return true;
        });
    EXPECT_EQ(states_of(table), row.after);
    EXPECT_EQ(started, row.started);
    EXPECT_EQ(count, static_cast<int>(row.started.size()));
  }
}

// A worker that can't start must not leave its item idle with no run, holding an active place
// for good: the item goes back to the queue, its place goes to the next, and a later tick
// starts it.
TEST(SchedulerTick, ItemWhoseWorkerCannotStartGoesBackToTheQueue) {
  // In "a paused item still holds its place", limit 2 less the idle item at 0 leaves one place.
  // Position 1 is tried, refused and queued again, then 2 gets the same place, so tried is {1, 2}
  // and one start is counted.
  struct Row {
    const char* name;
    int32_t maxdls;
    std::vector<Status> before;
    std::vector<int> refused;  // positions whose thread can't start
    std::vector<Status> after;
    std::vector<int> tried;
    int started;
  } rows[] = {
      {"no thread at all", 2, {Q, Q, Q}, {0, 1, 2}, {Q, Q, Q}, {0, 1, 2}, 0},
      {"the place goes to the next", 2, {Q, Q, Q}, {0}, {Q, I, I}, {0, 1, 2}, 2},
      {"a paused item still holds its place", 2, {I, Q, Q}, {1}, {I, Q, I}, {1, 2}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DownloadTable table;
    fill(table, row.before);
    Candidates candidates;
    RecordingShell shell;
    std::vector<int> tried;
    auto some_refused = [&](const std::shared_ptr<Tinetfile>& item) {
      const int position = table.position_of(item.get());
      tried.push_back(position);
      // False is how a starter reports that no thread began. The exact match on tried below also
      // shows that a refused item is not tried twice within one tick.
      return std::count(row.refused.begin(), row.refused.end(), position) == 0;
    };
    EXPECT_EQ(scheduler_tick(table, {row.maxdls, false}, candidates, nullptr, shell, some_refused),
              row.started);
    EXPECT_EQ(states_of(table), row.after);
    EXPECT_EQ(tried, row.tried);
  }

  // Once threads start again, the next tick starts what went back.
  DownloadTable table;
  fill(table, {Q, Q, Q});
  Candidates candidates;
  RecordingShell shell;
  auto refuse = [](const std::shared_ptr<Tinetfile>&) { return false; };
  auto accept = [](const std::shared_ptr<Tinetfile>&) { return true; };
  // Both ticks work on the same table: the first must leave all three items queued, or the second
  // would find fewer than two free places and start too few.
  EXPECT_EQ(scheduler_tick(table, {2, false}, candidates, nullptr, shell, refuse), 0);
  EXPECT_EQ(scheduler_tick(table, {2, false}, candidates, nullptr, shell, accept), 2);
  EXPECT_EQ(states_of(table), (std::vector<Status>{I, I, Q}));
}

TEST(SchedulerTick, OpensFilesFinishedWithNewBytesOnlyWhenAsked) {
  DownloadTable table;
  // No item here is queued, so the starter is never needed and the ticks differ only in the open
  // flag and in what earlier ticks left behind.
  fill(table, {N, C, N, X});
  Candidates candidates;
  RecordingShell shell;
  auto never = [](const std::shared_ptr<Tinetfile>&) { return false; };

  scheduler_tick(table, {5, false}, candidates, nullptr, shell, never);
  EXPECT_EQ(states_of(table), (std::vector<Status>{N, C, N, X}));
  EXPECT_TRUE(shell.calls.empty());

  // Opening turns N into C. That change is what keeps the next tick, with the flag still on, from
  // opening the same files again.
  scheduler_tick(table, {5, true}, candidates, nullptr, shell, never);
  EXPECT_EQ(states_of(table), (std::vector<Status>{C, C, C, X}));
  EXPECT_EQ(shell.calls, (std::vector<RecordingShell::Call>{{"open", "/v/0.mp4"},
                                                              {"open", "/v/2.mp4"}}));
  scheduler_tick(table, {5, true}, candidates, nullptr, shell, never);
  EXPECT_EQ(shell.calls.size(), 2u);
}

TEST(SchedulerTick, HandsPendingCandidatesToThePickDialogOnce) {
  DownloadTable table;
  Candidates candidates;
  RecordingShell shell;
  std::vector<CandidateList> shown;
  auto show = [&](CandidateList list) { shown.push_back(std::move(list)); };

  // With nothing published the dialog must stay away, so an empty list is not handed over either.
  scheduler_tick(table, {5, false}, candidates, show, shell);
  EXPECT_TRUE(shown.empty());
  candidates.publish({{"a", "b"}, {"A title", "B title"}});
  scheduler_tick(table, {5, false}, candidates, show, shell);
  // The second tick after the publish finds nothing pending, since the first took the list; a
  // dialog shown on each tick would make shown.size() 2.
  scheduler_tick(table, {5, false}, candidates, show, shell);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(shown[0].titles, (std::vector<std::string>{"A title", "B title"}));
  EXPECT_FALSE(candidates.pick_pending());
}

TEST(OpenItemFile, OpensTheItemAtAUsedPositionOnly) {
  DownloadTable table;
  fill(table, {C, C});
  RecordingShell shell;
  // Two items occupy positions 0 and 1, so 2 is the first position past the end and -1 lies before
  // the start. Both must be ignored without a shell call.
  for (int position : {1, 2, -1}) open_item_file(table, position, shell);
  EXPECT_EQ(shell.calls, (std::vector<RecordingShell::Call>{{"open", "/v/1.mp4"}}));
}

// Real transfers: ticks keep at most maxdls items active and bring every file home.
TEST(SchedulerTick, TicksRunEveryTransferToTheEndUnderTheLimit) {
  demo::DemoSite site;
  ASSERT_TRUE(site.start());
  TempDir dir;
  DownloadTable table;
  for (int i = 0; i < 7; ++i) {
    demo::StreamOptions options;
    options.seed = static_cast<uint32_t>(i + 10);
    // At this rate 60000 bytes take about 150 ms, long enough for transfers to overlap and for the
    // limit to matter over several ticks.
    options.drip_bytes_per_second = 400000;
    const std::string n = std::to_string(i);
    // Each stream has its own seed and length, so a file saved under another item's name fails the
    // byte comparison at the end.
    site.add_stream("/s/" + n, 60000 + i, options);
    table.add_download(site.base_url() + "/s/" + n, dir.path(), n, "bin", n, 0);
  }
  Candidates candidates;
  RecordingShell shell;
  int most_active = 0;
  // The predicate itself drives the scheduler: each poll by eventually runs one tick and then
  // counts. No starter is passed, so the tick uses its default one and real transfers run.
  auto all_done = [&] {
    scheduler_tick(table, {3, false}, candidates, nullptr, shell);
    int active = 0, done = 0;
    for (const auto& item : table.snapshot()) {
      active += is_active(item->status.load());
      done += item->status.load() == Status::complete_new;
    }
    most_active = std::max(most_active, active);
    return done == 7;
  };
  ASSERT_TRUE(eventually(all_done));
  // Equality checks both sides: more than 3 would break the limit, and fewer would mean that free
  // places were left unused.
  EXPECT_EQ(most_active, 3);
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(read_file(dir.file(std::to_string(i) + ".bin")) ==
                demo::stream_bytes(static_cast<uint32_t>(i + 10), 0, 60000 + i));
}

}  // namespace
}  // namespace zephyra::testing

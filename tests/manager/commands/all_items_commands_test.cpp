// Pause all, start all and retry failed over a table of every kind of item, and what the tick
// then starts: none of it needs a running worker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/all_items_commands.h"
#include "manager/item_commands.h"
#include "manager/scheduler.h"
#include "talvik_proc/item_life.h"

namespace zephyra::testing {
namespace {

constexpr Status Q = Status::queued, I = Status::idle, R = Status::receiving, C = Status::complete,
                 X = Status::incomplete, S = Status::no_source, F = Status::open_failed,
                 P = Status::pause_request;

struct Row {
  const char* name;
  Status status;
  bool run;  // a run owns it (starting, receiving)
  Failure failure;
  Status after[3];  // after pause all, start all, retry failed
};

const Failure kRefused{.kind = FailureKind::http_status, .http = 404};  // final
const Failure kCut{.kind = FailureKind::cut_short, .received = 10, .total = 20};  // retried

// 'I' after pause all: paused (idle with no run).
const Row kRows[] = {
    {"queued", Q, false, {}, {I, Q, Q}},
    {"starting", I, true, {}, {I, I, I}},
    {"paused", I, false, {}, {I, Q, I}},
    {"receiving", R, true, {}, {I, R, R}},
    {"complete", C, false, {}, {C, C, C}},
    {"refused", F, false, kRefused, {F, F, Q}},
    {"cut, its retry waits", X, false, kCut, {I, X, Q}},
    {"no source", S, false, {.kind = FailureKind::no_stream}, {S, S, Q}},
    {"pausing", P, false, {}, {P, P, P}},
};

constexpr AllItemsCommand kCommands[] = {AllItemsCommand::pause_all, AllItemsCommand::start_all,
                                         AllItemsCommand::retry_failed};

void add_rows(DownloadTable& table) {
  for (const Row& row : kRows) {
    const std::string n = std::to_string(table.download_count());
    ASSERT_EQ(table.add_download("http://s/" + n, "/nonexistent/v", n, "mp4", n, 0), AddResult::added);
    const auto item = table.at(table.download_count() - 1);
    item->status = row.status;
    item->set_failure(row.failure);
    if (row.run) claim_run(*item);
  }
}

TEST(AllItemsCommands, EachActsOnTheItemsItAppliesToAndLeavesTheOthers) {
  for (std::size_t c = 0; c < std::size(kCommands); ++c) {
    SCOPED_TRACE(static_cast<int>(kCommands[c]));
    DownloadTable table;
    add_rows(table);
    RetryPolicy retries(3);
    retries.step(table.snapshot());
    int applies = 0;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
      SCOPED_TRACE(kRows[i].name);
      const bool moves = kRows[i].after[c] != kRows[i].status || (c == 0 && kRows[i].run);
      EXPECT_EQ(applies_to(kCommands[c], table.at(static_cast<int>(i)), retries), moves);
      applies += moves ? 1 : 0;
    }
    EXPECT_TRUE(offered(kCommands[c], table.snapshot(), retries));
    EXPECT_EQ(run_all_items_command(kCommands[c], table, retries).items, applies);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
      const Row& row = kRows[i];
      SCOPED_TRACE(row.name);
      const auto item = table.at(static_cast<int>(i));
      EXPECT_EQ(item->status.load(), row.after[c]);
      std::lock_guard lock(item->io_mutex);
      // Pause takes the run from what it stops; nothing else loses or gains one.
      EXPECT_EQ(item->active_run != 0, row.run && c != 0);
    }
    // Afterwards nothing is left for it, and none is offered on an empty list.
    EXPECT_FALSE(offered(kCommands[c], table.snapshot(), retries));
    EXPECT_FALSE(offered(kCommands[c], {}, retries));
  }
}

// Start on a row starts it beside the limit; start all leaves it to the tick, which keeps to
// maxdls and starts the rest as places come free.
TEST(StartAll, TheTickStartsThePausedWithinTheLimit) {
  DownloadTable table;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(table.add_download("http://s/" + n, "/v", n, "mp4", n, 0), AddResult::added);
  }
  RetryPolicy retries(3);
  EXPECT_EQ(run_all_items_command(AllItemsCommand::pause_all, table, retries).items, 5);
  Candidates candidates;
  RecordingShell shell;
  int starts = 0;
  const WorkerStarter count_starts = [&](const std::shared_ptr<Tinetfile>& item) {
    ++starts;
    return claim_run(*item) != 0;
  };
  // Paused items hold their places: nothing starts until they are started.
  EXPECT_EQ(scheduler_tick(table, {2, false}, candidates, {}, shell, count_starts), 0);
  EXPECT_EQ(run_all_items_command(AllItemsCommand::start_all, table, retries).items, 5);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(scheduler_tick(table, {2, false}, candidates, {}, shell, count_starts), 2);
  EXPECT_EQ(scheduler_tick(table, {2, false}, candidates, {}, shell, count_starts), 0);
  std::vector<Status> after;
  for (const auto& item : table.snapshot()) after.push_back(item->status.load());
  EXPECT_EQ(after, (std::vector<Status>{I, I, Q, Q, Q}));
}

// An item that used its retries gets them all again once the user retries it.
TEST(RetryFailed, TheTriesStartAfresh) {
  DownloadTable table;
  ASSERT_EQ(table.add_download("http://s/0", "/v", "0", "mp4", "0", 0), AddResult::added);
  const auto item = table.at(0);
  auto now = RetryClock::time_point{};
  RetryPolicy retries(1, [&now] { return now; });
  const auto fail = [&] {
    item->status = X;
    item->set_failure(kCut);
    return retries.step(table.snapshot());
  };
  ASSERT_EQ(fail().size(), 1u);
  now += std::chrono::minutes(10);
  retries.step(table.snapshot());
  ASSERT_EQ(item->status.load(), Q);  // its one retry
  EXPECT_TRUE(fail().empty());        // none left
  EXPECT_EQ(run_all_items_command(AllItemsCommand::retry_failed, table, retries).items, 1);
  EXPECT_EQ(item->status.load(), Q);
  const auto scheduled = fail();
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].attempt, 1);

  // A retry that waits is void once the item is queued by hand: its time never queues it again.
  EXPECT_EQ(run_all_items_command(AllItemsCommand::retry_failed, table, retries).items, 1);
  EXPECT_FALSE(retries.pending(item).has_value());
}

}  // namespace
}  // namespace zephyra::testing

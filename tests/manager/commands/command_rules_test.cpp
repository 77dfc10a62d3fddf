// The focused-row commands through the shell, and which rows pause, start and restart act on,
// none of which needs a running worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "manager/command_offer.h"
#include "manager/item_commands.h"
#include "talvik_proc/item_life.h"

namespace zephyra::testing {
namespace {

// A negative index means no row, whatever its value. There is no upper check here: 7 passes with
// no table at hand, and the commands themselves refuse a row past the end.
TEST(FocusedRow, FromTheListIndex) {
  EXPECT_EQ(focused_row(-1), std::nullopt);
  EXPECT_EQ(focused_row(-5), std::nullopt);
  EXPECT_EQ(focused_row(0), 0);
  EXPECT_EQ(focused_row(7), 7);
}

TEST(SelectAllRows, EveryRowInOrder) {
  EXPECT_EQ(select_all_rows(0), std::vector<int>{});
  EXPECT_EQ(select_all_rows(4), (std::vector<int>{0, 1, 2, 3}));
}

// Two items with no worker: row 0 is incomplete and row 1 complete. The shell keeps a list of what
// it was asked to open or show, so a test can compare the calls and their order.
class FocusCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(table.add_download("http://s/a", "/v", "first", "mp4", "aaa", 0), AddResult::added);
    ASSERT_EQ(table.add_download("", "/v/done", "second", "flv", "b-b_2", 77), AddResult::added);
    table.at(0)->status = Status::incomplete;
  }
  DownloadTable table;
  RecordingShell shell;
  VideoSite site{"127.0.0.1:8123", "127.0.0.1"};
};

TEST_F(FocusCommands, OpenShowAndOpenOnSiteGoThroughTheShell) {
  using Call = RecordingShell::Call;
  // The test creates none of these files, so opened reports that the shell took the path, not that
  // a file was found there.
  EXPECT_EQ(open_file_command(table, 0, shell), OpenResult::opened);  // a partial file too
  EXPECT_TRUE(show_file_command(table, 1, shell));
  // The page address is built from the site's first value, port included, and the item's id,
  // b-b_2.
  EXPECT_EQ(open_on_site_command(table, 1, site, shell), OpenResult::opened);
  EXPECT_EQ(open_file_command(table, 1, shell), OpenResult::opened);
  EXPECT_EQ(shell.calls, (std::vector<Call>{{"open", "/v/first.mp4"},
                                            {"show", "/v/done/second.flv"},
                                            {"open", "http://127.0.0.1:8123/watch?v=b-b_2"},
                                            {"open", "/v/done/second.flv"}}));
  // Opening changes no item.
  EXPECT_EQ(table.at(0)->status.load(), Status::incomplete);
  EXPECT_EQ(table.at(1)->status.load(), Status::complete);
}

// Another site's video has no page on the site: its own address is opened.
TEST_F(FocusCommands, OpenOnSiteOfAnotherSitesVideoOpensItsAddress) {
  const std::string address = "https://cdn.example.org/clips/a.mp4";
  ASSERT_EQ(table.add_download(address, "/v", "a", "mp4", "u0123456789abcdef", 0, {}, {},
                               SameStream::refused, {nullptr, address}),
            AddResult::added);
  EXPECT_EQ(open_on_site_command(table, 2, site, shell), OpenResult::opened);
  EXPECT_EQ(shell.calls, (std::vector<RecordingShell::Call>{{"open", address}}));
}

TEST_F(FocusCommands, NothingHappensWithoutAFocusedRowInTheTable) {
  // No focus, one row past the end, a negative row that focused_row() would not hand out, and what
  // it does give for -1. The commands check the range themselves, so a focus left over from a
  // longer table opens nothing.
  for (std::optional<int> focus : {std::optional<int>{}, std::optional<int>{2},
                                   std::optional<int>{-1}, focused_row(-1)}) {
    EXPECT_EQ(open_file_command(table, focus, shell), OpenResult::no_row);
    EXPECT_FALSE(show_file_command(table, focus, shell));
    EXPECT_EQ(open_on_site_command(table, focus, site, shell), OpenResult::no_row);
  }
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(FocusCommands, TheDispatcherRunsWhatTheMenuAndKeysName) {
  // The selection is empty, which doesn't matter here: these commands go by the focused row.
  CommandContext context{table, 1, {}, shell, site};
  EXPECT_EQ(run_item_command(ItemCommand::show_file, context).items, 1);
  EXPECT_EQ(run_item_command(ItemCommand::open_on_site, context).items, 1);
  context.focused = std::nullopt;
  EXPECT_EQ(run_item_command(ItemCommand::open_file, context).items, 0);
  EXPECT_EQ(shell.calls, (std::vector<RecordingShell::Call>{
                             {"show", "/v/done/second.flv"},
                             {"open", "http://127.0.0.1:8123/watch?v=b-b_2"}}));
}

// A desktop where nothing takes a file or an address: the window is told, to say so.
TEST_F(FocusCommands, WhatNoHandlerTookIsToldApartFromNoRow) {
  shell.opens = false;
  CommandContext context{table, 1, {}, shell, site};
  for (const ItemCommand command : {ItemCommand::open_file, ItemCommand::open_on_site}) {
    const CommandResult result = run_item_command(command, context);
    // The row was there, so it counts in items; not_opened is what tells the window that no
    // handler took it. Without a focused row both counts are 0, so the two cases stay apart.
    EXPECT_EQ(result.items, 1);
    EXPECT_EQ(result.not_opened, 1);
  }
  EXPECT_EQ(open_file_command(table, 0, shell), OpenResult::no_handler);
  context.focused = std::nullopt;
  EXPECT_EQ(run_item_command(ItemCommand::open_file, context).not_opened, 0);
  shell.opens = true;
  context.focused = 1;
  EXPECT_EQ(run_item_command(ItemCommand::open_file, context).not_opened, 0);
}

constexpr Status Q = Status::queued, I = Status::idle, N = Status::complete_new,
                 C = Status::complete, X = Status::incomplete, S = Status::no_source,
                 F = Status::open_failed, P = Status::pause_request, D = Status::delete_request;

// Each row of a mixed selection as pause, start and restart find it: the command acts on the
// rows it applies to (counted, a new run asked for) and leaves the others as they are; the menu
// offers it when it applies to one of them.
TEST(RowCommands, EachActsOnlyOnTheRowsItAppliesTo) {
  const Failure refused{.kind = FailureKind::http_status, .http = 404};  // final
  // Ten of twenty bytes came. Because such a failure is tried again, pause applies to the
  // incomplete row that carries it: there is a retry to call off.
  const Failure cut{.kind = FailureKind::cut_short, .received = 10, .total = 20};  // retried
  // The status alone doesn't decide. Idle appears twice: with a run it is starting, so pause
  // applies and start doesn't; without one it is paused, and the answers swap. Complete also
  // appears twice, and restart applies only to the item that has an address to fetch from.
  struct Row {
    const char* name;
    Status status;
    bool run;        // a run owns it (starting, receiving)
    bool stream;     // false: a file found whole, no address
    Failure failure;
    bool paused;     // pause applies: idle with no run after it
    bool started;    // start applies: a new run
    bool restarted;  // restart applies (a receiving row's worker is asked instead of a new run)
  } rows[] = {
      {"queued", Q, false, true, {}, true, true, true},
      {"starting", I, true, true, {}, true, false, true},
      {"paused", I, false, true, {}, false, true, true},
      {"receiving", Status::receiving, true, true, {}, true, false, true},
      {"complete", C, false, true, {}, false, false, true},
      {"complete_new", N, false, true, {}, false, false, true},
      {"found whole, no stream", C, false, false, {}, false, false, false},
      {"refused", F, false, true, refused, false, true, true},
      {"cut, its retry waits", X, false, true, cut, true, true, true},
      {"no source", S, false, true, {.kind = FailureKind::no_stream}, false, true, true},
      {"pausing", P, false, true, {}, false, false, false},
      {"deleting", D, true, true, {}, false, false, false},
  };
  using Command = CommandResult (*)(const DownloadTable&, const std::vector<int>&, const RetryPolicy*,
                                    const WorkerStarter&);
  // The three commands take different arguments, so captureless lambdas give them one signature
  // and drop what each doesn't use. The member pointer picks the column of the table above that
  // holds the expected answers for that command.
  const struct {
    ItemCommand command;
    Command run;
    bool Row::*applies;
  } commands[] = {
      {ItemCommand::pause,
       [](const DownloadTable& t, const std::vector<int>& r, const RetryPolicy* p, const WorkerStarter&) {
         return pause_command(t, r, p);
       },
       &Row::paused},
      {ItemCommand::start,
       [](const DownloadTable& t, const std::vector<int>& r, const RetryPolicy*, const WorkerStarter& s) {
         return start_command(t, r, s);
       },
       &Row::started},
      {ItemCommand::restart,
       [](const DownloadTable& t, const std::vector<int>& r, const RetryPolicy*, const WorkerStarter& s) {
         return restart_command(t, r, s);
       },
       &Row::restarted},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(static_cast<int>(command.command));
    // A new table for each command, because a command changes the states the next one would start
    // from.
    DownloadTable table;
    RetryPolicy retries(3);
    for (const Row& row : rows) {
      const std::string n = std::to_string(table.download_count());
      ASSERT_EQ(table.add_download(row.stream ? "http://s/" + n : "", "/nonexistent/v", n, "mp4", n, 0),
                AddResult::added);
      const auto item = table.at(table.download_count() - 1);
      item->status = row.status;
      item->set_failure(row.failure);
      // Gives the item a run without a thread, which is what sets starting apart from paused.
      if (row.run) claim_run(*item);
    }
    // The policy has to see the failures before it is asked: this pass is how it comes to hold a
    // waiting retry for the cut row.
    retries.step(table.snapshot());
    std::vector<const Tinetfile*> asked;
    // Takes the place of starting a thread and reports success; the raw pointers stay valid
    // because the table keeps the items.
    const WorkerStarter record = [&asked](const std::shared_ptr<Tinetfile>& item) {
      asked.push_back(item.get());
      return true;
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE(rows[i].name);
      // Asked row by row before the command runs, as the command changes the states the answers
      // depend on.
      EXPECT_EQ(offered(command.command, table, {static_cast<int>(i)}, &retries), rows[i].*command.applies);
    }
    const CommandResult result = command.run(table, select_all_rows(table.download_count()), &retries, record);
    int applied = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const Row& row = rows[i];
      SCOPED_TRACE(row.name);
      const auto item = table.at(static_cast<int>(i));
      const bool applies = row.*command.applies;
      applied += applies ? 1 : 0;
      const bool asked_for = std::find(asked.begin(), asked.end(), item.get()) != asked.end();
      if (!applies) {
        EXPECT_EQ(item->status.load(), row.status);
        EXPECT_FALSE(asked_for);
        // active_run is read under io_mutex; the lock ends with this block, before the next row.
        std::lock_guard lock(item->io_mutex);
        EXPECT_EQ(item->active_run != 0, row.run);  // nobody took its run from it
      } else if (command.command == ItemCommand::pause) {
        EXPECT_TRUE(is_paused(*item));
        EXPECT_FALSE(asked_for);
      } else if (row.status == Status::receiving && command.command == ItemCommand::restart) {
        // A receiving item already has a worker, so restart marks it delete_request and starts no
        // second run beside it.
        EXPECT_EQ(item->status.load(), D);  // its worker deletes and stops
        EXPECT_FALSE(asked_for);
      } else {
        EXPECT_TRUE(asked_for);
      }
    }
    // By the table above: 4 rows for pause, 5 for start and 9 for restart, of which 8 ask for a
    // new run and the receiving one doesn't.
    EXPECT_EQ(result.items, applied);
    // Nothing at all: the menu leaves the command out.
    EXPECT_FALSE(offered(command.command, table, {}, &retries));
    // Rows outside the table count like no selection.
    EXPECT_FALSE(offered(command.command, table, {99, -1}, &retries));
  }
}

TEST(Pause, OnlyTheSelectedRowsAndEachOnce) {
  DownloadTable table;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(table.add_download("http://s/" + n, "/v", n, "mp4", n, 0), AddResult::added);
  }
  // Row 3 is named twice and paused once; 9 and -1 are no rows. Two items change, and they go
  // straight to idle, as no worker has to stop first.
  const CommandResult result = pause_command(table, {3, 1, 3, 9, -1});
  EXPECT_EQ(result.items, 2);
  std::vector<Status> after;
  for (const auto& item : table.snapshot()) after.push_back(item->status.load());
  EXPECT_EQ(after, (std::vector<Status>{Q, I, Q, I, Q}));
}

TEST(Pause, APausedQueuedItemHoldsAnActivePlaceAndIsNeverStartedByTheTick) {
  DownloadTable table;
  ASSERT_EQ(table.add_download("http://s/0", "/v", "0", "mp4", "0", 0), AddResult::added);
  ASSERT_EQ(table.add_download("http://s/1", "/v", "1", "mp4", "1", 0), AddResult::added);
  pause_command(table, {0});
  Candidates candidates;
  RecordingShell shell;
  int starts = 0;
  const WorkerStarter count_starts = [&](const std::shared_ptr<Tinetfile>&) { return ++starts > 0; };
  // One place, and the paused row 0 fills it although nothing runs there, so row 1 must wait in
  // the queue. Were idle not counted, this tick would start row 1.
  EXPECT_EQ(scheduler_tick(table, {1, false}, candidates, {}, shell, count_starts), 0);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(table.at(0)->status.load(), Status::idle);
  EXPECT_EQ(table.at(1)->status.load(), Status::queued);
}

// Start and restart share the scheduler's rule: an item whose thread can't start goes back to
// the queue rather than sit idle with no worker, and the next tick starts it.
TEST(StartAndRestart, AnItemWhoseThreadCannotStartGoesBackToTheQueue) {
  using Command = CommandResult (*)(const DownloadTable&, const std::vector<int>&, const WorkerStarter&);
  const struct {
    const char* name;
    Command command;
  } rows[] = {{"start", start_command}, {"restart", restart_command}};
  const auto refuse = [](const std::shared_ptr<Tinetfile>&) { return false; };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DownloadTable table;
    for (const Status status : {I, X, F}) {
      const std::string n = std::to_string(table.download_count());
      ASSERT_EQ(table.add_download("http://s/" + n, "/v", n, "mp4", n, 0), AddResult::added);
      table.at(table.download_count() - 1)->status = status;
    }
    const CommandResult result = row.command(table, {0, 1, 2}, refuse);
    EXPECT_EQ(result.workers_started, 0);
    EXPECT_EQ(result.workers_not_started, 3);
    // They don't return to the state before: idle, incomplete and open_failed all become queued,
    // where the scheduler can pick them up.
    for (const auto& item : table.snapshot()) EXPECT_EQ(item->status.load(), Status::queued) << item->id;

    Candidates candidates;
    RecordingShell shell;
    int starts = 0;
    const WorkerStarter count_starts = [&](const std::shared_ptr<Tinetfile>&) { return ++starts > 0; };
    // Two places and three queued items: two start and the third stays in the queue.
    EXPECT_EQ(scheduler_tick(table, {2, false}, candidates, {}, shell, count_starts), 2);
    EXPECT_EQ(starts, 2);
  }
}

}  // namespace
}  // namespace zephyra::testing

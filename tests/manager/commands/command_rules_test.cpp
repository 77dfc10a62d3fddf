// The focused-row commands through the shell, and pause, none of which needs a running worker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/item_commands.h"

namespace zephyra::testing {
namespace {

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
  EXPECT_TRUE(open_file_command(table, 0, shell));  // a partial file is opened too
  EXPECT_TRUE(show_file_command(table, 1, shell));
  EXPECT_TRUE(open_on_site_command(table, 1, site, shell));
  EXPECT_TRUE(open_file_command(table, 1, shell));
  EXPECT_EQ(shell.calls, (std::vector<Call>{{"open", "/v/first.mp4"},
                                            {"show", "/v/done/second.flv"},
                                            {"open", "http://127.0.0.1:8123/watch?v=b-b_2"},
                                            {"open", "/v/done/second.flv"}}));
  // Opening changes no item.
  EXPECT_EQ(table.at(0)->status.load(), Status::incomplete);
  EXPECT_EQ(table.at(1)->status.load(), Status::complete);
}

TEST_F(FocusCommands, NothingHappensWithoutAFocusedRowInTheTable) {
  for (std::optional<int> focus : {std::optional<int>{}, std::optional<int>{2},
                                   std::optional<int>{-1}, focused_row(-1)}) {
    EXPECT_FALSE(open_file_command(table, focus, shell));
    EXPECT_FALSE(show_file_command(table, focus, shell));
    EXPECT_FALSE(open_on_site_command(table, focus, site, shell));
  }
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(FocusCommands, TheDispatcherRunsWhatTheMenuAndKeysName) {
  CommandContext context{table, 1, {}, shell, site};
  EXPECT_EQ(run_item_command(ItemCommand::show_file, context).items, 1);
  EXPECT_EQ(run_item_command(ItemCommand::open_on_site, context).items, 1);
  context.focused = std::nullopt;
  EXPECT_EQ(run_item_command(ItemCommand::open_file, context).items, 0);
  EXPECT_EQ(shell.calls, (std::vector<RecordingShell::Call>{
                             {"show", "/v/done/second.flv"},
                             {"open", "http://127.0.0.1:8123/watch?v=b-b_2"}}));
}

constexpr Status Q = Status::queued, I = Status::idle, N = Status::complete_new,
                 C = Status::complete, X = Status::incomplete, S = Status::no_source,
                 F = Status::open_failed, P = Status::pause_request, D = Status::delete_request;

TEST(Pause, EveryStatusWithoutAWorkerBecomesIdleAndNothingStarts) {
  const std::vector<Status> before = {Q, I, N, C, X, S, F, P, D};
  DownloadTable table;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(table.add_download("http://s/" + n, "/v", n, "mp4", n, 0), AddResult::added);
    table.at(static_cast<int>(i))->status = before[i];
  }
  const CommandResult result = pause_command(table, select_all_rows(table.download_count()));
  EXPECT_EQ(result.items, static_cast<int>(before.size()));
  EXPECT_EQ(result.workers_started, 0);
  for (const auto& item : table.snapshot()) {
    EXPECT_EQ(item->status.load(), Status::idle) << item->id;
    std::lock_guard lock(item->io_mutex);
    EXPECT_EQ(item->active_run, 0u) << item->id;  // no worker took it
  }
}

TEST(Pause, OnlyTheSelectedRowsAndEachOnce) {
  DownloadTable table;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(table.add_download("http://s/" + n, "/v", n, "mp4", n, 0), AddResult::added);
  }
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
    for (const auto& item : table.snapshot()) EXPECT_EQ(item->status.load(), Status::queued) << item->id;

    Candidates candidates;
    RecordingShell shell;
    int starts = 0;
    const WorkerStarter count_starts = [&](const std::shared_ptr<Tinetfile>&) { return ++starts > 0; };
    EXPECT_EQ(scheduler_tick(table, {2, false}, candidates, {}, shell, count_starts), 2);
    EXPECT_EQ(starts, 2);
  }
}

}  // namespace
}  // namespace zephyra::testing

// What closing the window does with downloads running, and what the tray tells of them.
#include <gtest/gtest.h>

#include <string>

#include "manager/close_action.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/item_life.h"

namespace zephyra::testing {
namespace {

// With nothing running, the stored choice and the tray don't matter and closing quits. With
// downloads running, 1 quits, 2 needs a tray, and anything else asks; the tray decides whether
// keeping is among the answers.
TEST(CloseStep, TheStoredChoiceTheDownloadsAndTheTrayDecide) {
  using S = CloseStep;
  const struct {
    int32_t stored;
    bool running;
    bool tray;
    CloseStep step;
  } rows[] = {
      {0, false, true, S::quit},  {1, false, true, S::quit},  {2, false, true, S::quit},
      {2, false, false, S::quit}, {0, true, true, S::ask_stop_or_keep},
      {0, true, false, S::ask_stop_or_cancel},
      {1, true, true, S::quit},   {1, true, false, S::quit},
      {2, true, true, S::keep_in_tray},
      {2, true, false, S::ask_stop_or_cancel},  // kept in a tray the desktop no longer has
      {3, true, true, S::ask_stop_or_keep},     // a value of no meaning asks
      {-1, true, false, S::ask_stop_or_cancel},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.stored) + (row.running ? " running" : " idle") +
                 (row.tray ? " tray" : " no tray"));
    EXPECT_EQ(close_step(row.stored, row.running, row.tray), row.step);
  }
  // The numbers are those close_step takes as its stored choice: 1 quits and 2 keeps in the tray
  // next time. Cancel gives -1, which is no choice, and close_step would ask again on it.
  EXPECT_EQ(remembered_action(CloseAnswer::stop), 1);
  EXPECT_EQ(remembered_action(CloseAnswer::keep_in_tray), 2);
  EXPECT_EQ(remembered_action(CloseAnswer::cancel), -1);
}

TEST(SummarizeDownloads, CountsWhatRunsAndWhatWaits) {
  // A cut transfer can be retried, unlike the 404 in the last row, so only this one can count as
  // waiting.
  const Failure cut{.kind = FailureKind::cut_short, .received = 10, .total = 20};
  const struct {
    const char* name;
    Status status;
    // Kept apart from the status because an idle item may be starting or paused; only a claimed
    // run tells the two apart.
    bool run;
    Failure failure;
    int64_t received, total;
  } rows[] = {
      {"receiving", Status::receiving, true, {}, 300, 1000},
      {"starting, no size yet", Status::idle, true, {}, 0, 0},
      {"receiving past its size", Status::receiving, true, {}, 900, 500},
      {"queued", Status::queued, false, {}, 0, 0},
      {"paused", Status::idle, false, {}, 50, 1000},
      {"complete", Status::complete, false, {}, 1000, 1000},
      {"cut, its retry waits", Status::incomplete, false, cut, 10, 20},
      {"refused", Status::open_failed, false, {.kind = FailureKind::http_status, .http = 404}, 0, 0},
  };
  DownloadTable table;
  for (const auto& row : rows) {
    // The count before the add makes the address and id unique, so no row is turned away as a
    // duplicate.
    const std::string n = std::to_string(table.download_count());
    ASSERT_EQ(table.add_download("http://s/" + n, "/nonexistent", n, "mp4", n, 0), AddResult::added);
    const auto item = table.at(table.download_count() - 1);
    item->status = row.status;
    item->set_failure(row.failure);
    item->received = row.received;
    item->total = row.total;
    if (row.run) claim_run(*item);
  }
  RetryPolicy retries(3);
  // The policy learns of failures only by stepping over the items. Without this the cut item would
  // have no retry pending and would not count as waiting.
  retries.step(table.snapshot());
  const DownloadsSummary summary = summarize_downloads(table.snapshot(), retries);
  // Three run: both receiving rows and the starting one. Two wait: the queued row and the cut one.
  // The bytes come from the running rows alone: 300 of 1000, nothing yet from the starting one,
  // and 900 held down to its size of 500, which gives 800 of 1500. The paused row's 50 bytes are
  // left out.
  EXPECT_EQ(summary, (DownloadsSummary{3, 2, 300 + 500, 1000 + 500}));
  EXPECT_TRUE(downloads_running(summary));

  // Paused, complete and failed for good: nothing runs, closing quits at once.
  for (const auto& item : table.snapshot())
    if (is_active(item->status.load()) || item->status.load() == Status::queued) {
      pause_transfer(*item);
      settle_stop(*item);
    }
  // A fresh policy with no retries to give: the first one still holds the cut item's pending
  // retry, which would keep the summary from being idle.
  RetryPolicy none(0);
  EXPECT_FALSE(downloads_running(summarize_downloads(table.snapshot(), none)));
  EXPECT_FALSE(downloads_running(summarize_downloads({}, none)));
}

}  // namespace
}  // namespace zephyra::testing

// The queue's order: the selected rows moved as a block over the table, what is offered when,
// and the order the scheduler starts and the stored queue keeps after a move.
#include "manager/queue_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/scheduler.h"
#include "manager/settings_model.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"

namespace zephyra {
namespace {

// Items named "a", "b", ... in order; ids are their names.
void fill(DownloadTable& table, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string id(1, static_cast<char>('a' + i));
    ASSERT_EQ(table.add_download("http://s/" + id, "/v", id, "mp4", id, 0), AddResult::added);
  }
}

std::string order_of(const DownloadTable& table) {
  std::string ids;
  for (const auto& item : table.snapshot()) ids += item->id;
  return ids;
}

constexpr QueueMove up = QueueMove::up, down = QueueMove::down, top = QueueMove::to_top,
                    bottom = QueueMove::to_bottom;

struct MoveRow {
  const char* what;
  QueueMove move;
  std::vector<int> selected;
  ShownRows shown;
  const char* order;       // of "abcdef" after the move
  std::vector<int> now;    // the moved rows' new places
  bool offered;
};

const MoveRow kMoves[] = {
    {"one up", up, {2}, {}, "acbdef", {1}, true},
    {"one down", down, {2}, {}, "abdcef", {3}, true},
    {"a block up keeps its order", up, {2, 3}, {}, "acdbef", {1, 2}, true},
    {"a block down keeps its order", down, {1, 2}, {}, "adbcef", {2, 3}, true},
    {"scattered rows each up one", up, {1, 3, 5}, {}, "badcfe", {0, 2, 4}, true},
    {"the top row stays, the others rise to it", up, {0, 1, 4}, {}, "abcedf", {0, 1, 3}, true},
    {"the bottom row stays", down, {5, 2}, {}, "abdcef", {3, 5}, true},
    {"at the top already", up, {0, 1}, {}, "abcdef", {0, 1}, false},
    {"at the bottom already", down, {4, 5}, {}, "abcdef", {4, 5}, false},
    {"to the top in their order", top, {4, 1, 3}, {}, "bdeacf", {0, 1, 2}, true},
    {"to the bottom in their order", bottom, {0, 4, 2}, {}, "bdface", {3, 4, 5}, true},
    {"to the top when there", top, {0, 1}, {}, "abcdef", {0, 1}, false},
    {"to the bottom when there", bottom, {5}, {}, "abcdef", {5}, false},
    {"repeats and rows outside count once or not at all", up, {3, 3, 9, -1}, {}, "abdcef", {2}, true},
    {"nothing selected", up, {}, {}, "abcdef", {}, false},
    // A filter shows a, c, e: up and down pass the next shown row, the hidden ones go along.
    {"up past the shown row over it", up, {4}, {0, 2, 4}, "abecdf", {2}, true},
    {"down past the shown row under it", down, {0}, {0, 2, 4}, "bcadef", {2}, true},
    {"a shown block up past a shown row", up, {2, 4}, {0, 2, 4}, "ceabdf", {0, 1}, true},
    {"a hidden selected row stays", up, {3}, {0, 2, 4}, "abcdef", {}, false},
    {"up at the top of the shown rows", up, {2}, {2, 4}, "abcdef", {2}, false},
    {"to the top passes hidden rows too", top, {2}, {2, 4}, "cabdef", {0}, true},
    {"to the bottom passes hidden rows too", bottom, {2}, {0, 2}, "abdefc", {5}, true},
};

TEST(QueueOrder, SelectedRowsMoveAsABlock) {
  for (const MoveRow& row : kMoves) {
    SCOPED_TRACE(row.what);
    DownloadTable table;
    fill(table, 6);
    EXPECT_EQ(move_offered(row.move, table.download_count(), row.selected, row.shown), row.offered);
    const uint64_t before = table.version();
    EXPECT_EQ(move_rows(table, row.move, row.selected, row.shown), row.now);
    EXPECT_EQ(order_of(table), row.order);
    // Offered exactly where it changes something; the list sees a change by the version.
    EXPECT_EQ(table.version() != before, row.offered);
  }
}

// After a move the limit of active downloads starts the rows as they now stand.
TEST(QueueOrder, TheSchedulerStartsQueuedItemsInTheMovedOrder) {
  DownloadTable table;
  fill(table, 5);
  ASSERT_EQ(move_rows(table, QueueMove::to_top, {3, 4}), (std::vector<int>{0, 1}));
  ASSERT_EQ(move_rows(table, QueueMove::down, {2}), (std::vector<int>{3}));
  ASSERT_EQ(order_of(table), "deba" "c");
  std::string started;
  Candidates candidates;
  RecordingShell shell;
  const auto record = [&started](const std::shared_ptr<Tinetfile>& item) {
    started += item->id;
    return true;
  };
  EXPECT_EQ(scheduler_tick(table, {3, false}, candidates, nullptr, shell, record), 3);
  EXPECT_EQ(started, "deb");
  // The first to end gives its place to the next in the table's order.
  table.at(0)->status = Status::complete_new;
  EXPECT_EQ(scheduler_tick(table, {3, false}, candidates, nullptr, shell, record), 1);
  EXPECT_EQ(started, "deba");
}

// The stored queue is the table's order, saved by the move itself, and a restart reads it so.
TEST(QueueOrder, TheStoredQueueKeepsTheMovedOrder) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  DownloadTable table;
  fill(table, 4);
  QueueSaver saver(table);
  ASSERT_TRUE(saver.save().stored);
  const struct {
    QueueMove move;
    std::vector<int> selected;
    std::vector<std::string> stored;
  } steps[] = {
      {QueueMove::to_bottom, {0}, {"b", "c", "d", "a"}},
      {QueueMove::up, {2, 3}, {"b", "d", "a", "c"}},
      {QueueMove::up, {0}, {"b", "d", "a", "c"}},  // at the top already: as stored
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.stored.front());
    move_rows(table, step.move, step.selected, {}, &saver);
    SettingsModel settings;
    EXPECT_EQ(read_restore_list_and_settings(settings).ids, step.stored);
  }
}

}  // namespace
}  // namespace zephyra

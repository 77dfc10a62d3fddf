// Every step of an item's life tells of itself: the display reads again only the items whose
// changes moved, so a step that told nothing would leave its row as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "talvik_proc/item_journal.h"
#include "talvik_proc/item_life.h"

namespace zephyra {
namespace {

// A starter that claims the run and starts no thread.
bool claim_only(const std::shared_ptr<Tinetfile>& item) { return claim_run(*item) != 0; }

// Queued -> idle, owned by a run.
void start(const std::shared_ptr<Tinetfile>& item) { ASSERT_EQ(claim_and_start(item, claim_only), StartResult::started); }

void receive(const std::shared_ptr<Tinetfile>& item) {
  start(item);
  mark_receiving(*item);
}

TEST(ItemChanges, EveryStepTellsOfItselfOnceItIsMade) {
  struct Row {
    const char* step;
    std::function<void(const std::shared_ptr<Tinetfile>&)> before;
    std::function<void(const std::shared_ptr<Tinetfile>&)> make;
    Status after;
    bool paused;
  };
  const auto nothing = [](const std::shared_ptr<Tinetfile>&) {};
  const Row rows[] = {
      {"claim and start", nothing, start, Status::idle, false},
      {"a starter that fails gives the item back to the queue", nothing,
       [](const auto& item) { ASSERT_EQ(claim_and_start(item, [](const auto&) { return false; }), StartResult::requeued); },
       Status::queued, false},
      {"first bytes", start, [](const auto& item) { mark_receiving(*item); }, Status::receiving, false},
      {"a stop", receive, [](const auto& item) { stop_transfer(*item); }, Status::pause_request, false},
      {"its settling", [](const auto& item) { receive(item); stop_transfer(*item); },
       [](const auto& item) { settle_stop(*item); }, Status::idle, true},
      {"a pause", receive, [](const auto& item) { ASSERT_TRUE(pause_transfer(*item)); }, Status::pause_request, false},
      {"a delete request", receive, [](const auto& item) { ASSERT_TRUE(request_delete(*item)); },
       Status::delete_request, false},
      {"a run's end", receive,
       [](const auto& item) { ASSERT_FALSE(end_owned_run(*item, item->active_run, Status::incomplete, {.kind = FailureKind::cut_short})); },
       Status::incomplete, false},
      {"a request honoured", [](const auto& item) { receive(item); ASSERT_TRUE(request_delete(*item)); },
       [](const auto& item) { honour_request(*item, Status::delete_request); }, Status::idle, true},
      {"a run given back while its item stays idle", start,
       [](const auto& item) { give_back_run(*item, item->active_run); }, Status::idle, true},
      {"the file opened", [](const auto& item) { receive(item); end_run(*item, Status::complete_new); },
       [](const auto& item) { ASSERT_TRUE(mark_opened(*item)); }, Status::complete, false},
      {"a failure queued again", [](const auto& item) { receive(item); end_run(*item, Status::open_failed); },
       [](const auto& item) { ASSERT_TRUE(requeue_failed(*item, Status::open_failed)); }, Status::queued, false},
      {"a paused item queued again", [](const auto& item) { receive(item); stop_transfer(*item); settle_stop(*item); },
       [](const auto& item) { ASSERT_TRUE(requeue_paused(*item)); }, Status::queued, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    const auto item = std::make_shared<Tinetfile>();
    begin_life(*item, false);
    row.before(item);
    const uint64_t own = item->changes.load();
    const uint64_t every = item_changes();
    row.make(item);
    EXPECT_EQ(item->status.load(), row.after);
    EXPECT_EQ(is_paused(*item), row.paused);
    EXPECT_GT(item->changes.load(), own);
    EXPECT_GT(item_changes(), every);
  }
}

// A run's count is told only once its item left receiving: the transfer's own writes touch
// nothing another item's run writes too, and a block counted after a stop is still seen.
TEST(ItemChanges, ACountIsToldOnlyOutsideReceiving) {
  const auto item = std::make_shared<Tinetfile>();
  begin_life(*item, false);
  receive(item);
  const uint64_t run = item->active_run;
  uint64_t receiving = 0;
  ASSERT_TRUE(write_as_owner(*item, run, [&] {
    item->received += 100;
    receiving = item->changes.load();
    return true;
  }));
  EXPECT_EQ(item->changes.load(), receiving);

  uint64_t stopped = 0;
  ASSERT_TRUE(write_as_owner(*item, run, [&] {
    stop_transfer(*item);  // while the block goes to the file
    stopped = item->changes.load();
    item->received += 100;
    return true;
  }));
  EXPECT_GT(item->changes.load(), stopped);
  // Nothing more is written once the run is disowned.
  EXPECT_FALSE(write_as_owner(*item, run, [] { return true; }));
}

// The journal gives the serials between two of a reader's looks in their order, and none once
// more came than it keeps: a reader then walks every item rather than miss one.
TEST(ItemChanges, TheJournalGivesEveryStepBetweenTwoLooksOrNone) {
  constexpr uint64_t kept = ItemJournal::kKept;
  struct Row {
    const char* what;
    uint64_t noted;  // serials 1, 2... noted in all
    uint64_t from;
    uint64_t to;
    std::optional<std::vector<uint64_t>> expected;
  };
  const Row rows[] = {
      {"nothing noted", 0, 0, 0, std::vector<uint64_t>{}},
      {"the steps between", 5, 1, 4, std::vector<uint64_t>{2, 3, 4}},
      {"no step since", 5, 5, 5, std::vector<uint64_t>{}},
      {"a look ahead of what was noted", 5, 3, 6, std::nullopt},
      {"a look before the reader's last", 5, 4, 2, std::nullopt},
      {"the oldest dropped", kept + 3, 2, kept + 3, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ItemJournal journal;
    for (uint64_t serial = 1; serial <= row.noted; ++serial) journal.note(serial);
    EXPECT_EQ(journal.end(), row.noted);
    EXPECT_EQ(journal.between(row.from, row.to), row.expected);
  }
  ItemJournal journal;
  for (uint64_t serial = 1; serial <= kept + 3; ++serial) journal.note(serial);
  const auto last = journal.between(3, kept + 3);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->size(), kept);
  EXPECT_EQ(last->front(), 4u);
  EXPECT_EQ(last->back(), kept + 3);
}

}  // namespace
}  // namespace zephyra

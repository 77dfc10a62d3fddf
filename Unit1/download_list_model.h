// The download table as the list's model: one row per item, in the table's order. The display
// tick refreshes it: rows of items that left the table are removed, moved rows moved and rows
// of new items inserted, so the view keeps the other rows, their selection and its scroll
// position; rows whose figures changed are reported. Figures are read from the item when asked
// (atomics its worker writes); the speed comes from rate meters sampled at each refresh. UI
// thread only.
#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "manager/retry_policy.h"
#include "manager/transfer_rate.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

class DownloadListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // Beside Qt::DisplayRole (the name), Qt::ToolTipRole and the two accessible roles.
  enum Role {
    StatusRole = Qt::UserRole + 1,  // int: the item's Status
    PercentRole,                    // int: received of total, rounded; 0 without a total
    ReceivedRole,                   // qint64 bytes
    TotalRole,                      // qint64 bytes, 0 while unknown
    ReasonRole,                     // QString: why it failed, in the user's words; may be empty
    RateRole,                       // double bytes/s while receiving; invalid until measured
    SecondsLeftRole,                // qint64 at that rate; invalid without a rate or a total
    RetryInRole,                    // qint64 whole seconds until the retry; invalid when none waits
    RetryAttemptRole,               // int: the try that retry will be
    RetriesRole,                    // int: of how many
    PausedRole,                     // bool: idle with no run (talvik_proc/item_life.h)
    PartsDoneRole,                  // qint64: a stream of parts' parts whole on disk
    PartsTotalRole,                 // qint64: its parts in all; 0 for a plain download
  };

  // `retries` tells which failed rows wait to be tried again; both outlive the model.
  DownloadListModel(const DownloadTable& table, const RetryPolicy& retries, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // False when items came or went since the last refresh.
  bool rows_current() const { return table_.version() == shown_version_; }
  // Brings the rows to the table and reports the rows whose figures changed.
  void refresh();
  // As refresh(), when the table only had items appended since the last refresh: their rows are
  // appended, the others keep their places. False, changing nothing, when it was reshaped.
  bool refresh_appended();

 private:
  struct Figures {
    Status status = Status::queued;
    int64_t total = 0;
    int64_t received = 0;
    bool paused = false;  // a pause of a starting row leaves its status idle
    int64_t parts_done = 0;
    bool operator==(const Figures&) const = default;
  };
  struct Row {
    // Weak: a row keeps no item alive, and an expired one is never taken for a new item.
    std::weak_ptr<Tinetfile> item;
    uint64_t serial = 0;  // the item's: tells it in the table without locking `item`
    QString name;      // an item's name never changes while it is in the table
    Figures reported;  // as the last refresh saw them
    RateMeter meter;   // samples of this run's bytes
    uint64_t seen_changes = ~uint64_t{0};  // the item's changes when its figures were read
    bool moving = true;  // in motion then (item_life.h): read at every refresh
  };

  void follow_table(const std::vector<std::shared_ptr<Tinetfile>>& items);
  void insert_rows(std::size_t at, const std::shared_ptr<Tinetfile>* first, const std::shared_ptr<Tinetfile>* last);
  void put_rows_in_table_order(const std::vector<std::shared_ptr<Tinetfile>>& items);
  // Rows in the order of their items' places in the table; every row's item is in `place`.
  void reorder_rows(const std::unordered_map<const Tinetfile*, std::size_t>& place);
  void remove_rows_not_in(const std::vector<std::shared_ptr<Tinetfile>>& items);
  // Reads the rows in motion, the new ones and, when any item changed since, those whose item
  // did; `every_row` after rows came or went out of order.
  void report_changes(bool every_row);
  // Reads a row's figures when they may have moved; true when the view must hear of it.
  bool look(std::size_t at, const Tinetfile* item, RateMeter::Clock::time_point now);
  QVariant retry_data(const std::shared_ptr<Tinetfile>& item, int role) const;

  const DownloadTable& table_;
  const RetryPolicy& retries_;
  std::vector<Row> rows_;
  uint64_t shown_version_ = ~uint64_t{0};  // the table version the rows were last brought to
  uint64_t shown_reshapes_ = ~uint64_t{0};  // and its reshapes() then
  uint64_t seen_item_changes_ = ~uint64_t{0};  // item_changes() at the last refresh
  std::vector<std::size_t> moving_rows_;       // rows in motion then, in order
  std::size_t looked_rows_ = 0;                // rows there were then
  // Each row's place by its item's serial, so the items that changed are found without a walk.
  std::unordered_map<uint64_t, std::size_t> row_of_serial_;
};

}  // namespace zephyra

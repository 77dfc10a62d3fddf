// Draws one row of the download list from the current fields of the table's item at that row:
// status mark, number, name, percentage and megabytes received. Its tooltip tells why a failed
// row failed (and when it is tried again), or how fast a receiving row receives and how long it
// has left.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

#include <map>
#include <memory>

#include "manager/retry_policy.h"
#include "manager/transfer_rate.h"

#include "talvik_proc/download_table.h"

namespace zephyra {

class DownloadListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 18;

  // `drawing` is the main window's drawing flag: clear while a row is painted. `retries` tells
  // which failed rows wait to be tried again; it outlives the delegate's use (the window's).
  DownloadListDelegate(const DownloadTable& table, const RetryPolicy& retries, QListWidget& list,
                       bool& drawing, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The tooltip of a row: the reason of a failed item (and "retrying in N s (try 2 of 3)" while
  // a retry waits), the speed and time left of a receiving one, empty otherwise.
  QString tooltip(int row) const;
  // A row in words, as a screen reader reads it: "name, status, 42%, 1.5 Mb."; empty without an
  // item at that row.
  QString accessible_text(int row) const;

 private:
  static QString status_word(Status status);
  void paint_row(QPainter& painter, const QStyleOptionViewItem& option, int row) const;

  const DownloadTable& table_;
  const RetryPolicy& retries_;
  QListWidget& list_;
  bool& drawing_;
  // Byte counts sampled as rows are painted (every display tick), for the speed in the tooltip;
  // keyed by item so a row that moves keeps its history. UI thread only.
  mutable std::map<std::weak_ptr<const Tinetfile>, RateMeter, std::owner_less<>> rates_;
};

}  // namespace zephyra

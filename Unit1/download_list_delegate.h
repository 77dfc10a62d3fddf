// Draws one row of the download list from the current fields of the table's item at that row:
// status mark, number, name, percentage and megabytes received.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

#include "talvik_proc/download_table.h"

namespace zephyra {

class DownloadListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 18;

  // `drawing` is the main window's drawing flag: clear while a row is painted.
  DownloadListDelegate(const DownloadTable& table, QListWidget& list, bool& drawing,
                       QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void paint_row(QPainter& painter, const QStyleOptionViewItem& option, int row) const;

  const DownloadTable& table_;
  QListWidget& list_;
  bool& drawing_;
};

}  // namespace zephyra

// The details of one download, opened from the list's popup menu ("details...") or by Enter on
// a failed row: its address, file, size, connections, speed, status and reason, and each try of
// this session (manager/try_history.h) with its start, end, outcome, reason and bytes. Updated
// by the main window's display tick while it is open. UI thread.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

#include "manager/try_history.h"

namespace zephyra {

class DetailsDialog : public QDialog {
  Q_OBJECT
 public:
  DetailsDialog(const TryHistory& tries, QWidget* parent = nullptr);

  // The item from now on, with its row of the download list's model (it follows the row as it
  // moves; the speed is the row's).
  void show_item(const std::shared_ptr<Tinetfile>& item, const QModelIndex& row);
  // The figures again, as they are now.
  void refresh();

  QLabel* address;
  QLabel* file;
  QLabel* size;
  QLabel* connections;
  QLabel* speed;
  QLabel* state;
  QLabel* reason;
  QTreeWidget* tries;  // started, ended, outcome, reason, bytes; oldest first
  QPushButton* BitBtn1;  // close

 private:
  void show_tries(const Tinetfile& item);

  const TryHistory& history_;
  std::weak_ptr<Tinetfile> item_;
  QPersistentModelIndex row_;
};

}  // namespace zephyra

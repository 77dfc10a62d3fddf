// The filter box of the download list: only the rows whose name holds the typed text, in any
// case, are shown, so a list of a thousand rows can be searched; Esc in the box clears it. The
// rows are hidden in the view, so a row's index stays its place in the table. UI thread.
#pragma once

#include <QLineEdit>
#include <QObject>

#include "Unit1/download_list_widget.h"
#include "manager/queue_order.h"

namespace zephyra {

class ListFilter : public QObject {
 public:
  ListFilter(QLineEdit& box, DownloadListWidget& list, QObject* parent);

  // The rows shown again for the text now: at each change of the text and of the rows.
  void apply();
  // The same for rows appended from `first` on; the rows above stay as they are.
  void apply_from(int first);
  // The rows shown, ascending; empty while the box is empty.
  ShownRows shown_rows() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit& box_;
  DownloadListWidget& list_;
  bool filtering_ = false;  // the last apply hid rows
};

}  // namespace zephyra

// Draws one row of the download list from its model's roles (Unit1/download_list_model.h):
// status mark (two bars for a paused row), number, name, percentage and megabytes received (a
// stream of parts of no known size yet: its parts whole), and while it receives its speed
// and time left at the name's end. It words the rows too: the tool tip tells why a failed row
// failed (and when it is tried again), or how fast a receiving row receives and how long it has
// left; the model hands these words out as its roles.
#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

class DownloadListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 18;

  // `drawing` is the main window's drawing flag: clear while a row is painted.
  DownloadListDelegate(const QAbstractItemView& list, bool& drawing, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The tool tip of a row: the reason of a failed item (and "retrying in N s (try 2 of 3)"
  // while a retry waits), the speed and time left of a receiving one, empty otherwise.
  static QString tooltip(const QModelIndex& row);
  // A row in words, as a screen reader reads it: "name, status, 42%, 1.5 Mb.", a stream of parts
  // of no known size yet ", 3 of 30 parts", and while it receives ", 1.2 MB/s, 0:42 left"; empty
  // without an item.
  static QString accessible_text(const QModelIndex& row);
  // A receiving row's speed and time left ("1.2 MB/s, 0:42 left"); empty until measured.
  static QString rate_text(const QModelIndex& row);
  // A stream of parts whose size is not known yet: "3 of 30 parts"; empty for any other row.
  static QString parts_text(const QModelIndex& row);
  // What the size column shows in `room` pixels: the megabytes, or while only the parts are
  // known, parts_text where it fits, else "3/30".
  static QString size_text(const QModelIndex& row, const QFontMetrics& metrics, int room);
  // The status in words; `paused`: an idle row with no run, which waits for start instead of
  // starting.
  static QString status_word(Status status, bool paused);

 private:
  void paint_row(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  const QAbstractItemView& list_;
  bool& drawing_;
};

}  // namespace zephyra

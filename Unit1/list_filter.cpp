#include "Unit1/list_filter.h"

#include <QKeyEvent>

namespace zephyra {

ListFilter::ListFilter(QLineEdit& box, DownloadListWidget& list, QObject* parent)
    : QObject(parent), box_(box), list_(list) {
  connect(&box, &QLineEdit::textChanged, this, [this] { apply(); });
  box.installEventFilter(this);
}

void ListFilter::apply() {
  const QString text = box_.text();
  if (text.isEmpty() && !filtering_) return;  // nothing hidden, nothing to hide
  const int rows = list_.count();
  std::vector<bool> shown(static_cast<std::size_t>(rows), true);
  if (!text.isEmpty())
    for (int row = 0; row < rows; ++row)
      shown[static_cast<std::size_t>(row)] = list_.row_index(row).data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive);
  list_.show_only(text.isEmpty() ? std::vector<bool>{} : shown);
  filtering_ = !text.isEmpty();
  // The focus leaves a row the filter hid, for the first one shown: keys act on what is seen.
  const int focused = list_.currentRow();
  if (focused >= 0 && !list_.row_shown(focused)) {
    int first = 0;
    while (first < rows && !list_.row_shown(first)) ++first;
    list_.setCurrentRow(first < rows ? first : -1, QItemSelectionModel::NoUpdate);
  }
}

void ListFilter::apply_from(int first) {
  if (!filtering_ || box_.text().isEmpty()) {
    apply();  // nothing hidden (new rows are shown), or the text went since the last apply
    return;
  }
  const QString text = box_.text();
  std::vector<bool> shown;
  for (int row = first; row < list_.count(); ++row)
    shown.push_back(list_.row_index(row).data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive));
  list_.show_only_from(first, shown);
}

ShownRows ListFilter::shown_rows() const {
  ShownRows rows;
  if (!filtering_) return rows;
  for (int row = 0; row < list_.count(); ++row)
    if (list_.row_shown(row)) rows.push_back(row);
  return rows;
}

bool ListFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &box_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !box_.text().isEmpty()) {
    box_.clear();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zephyra

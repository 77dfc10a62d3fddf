#include "Unit1/download_list_widget.h"

#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace zephyra {

DownloadListWidget::DownloadListWidget(QWidget* parent) : QListView(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row is as high as the delegate draws it, so the list lays out thousands of rows
  // without asking each one.
  setUniformItemSizes(true);
}

int DownloadListWidget::count() const { return model() != nullptr ? model()->rowCount() : 0; }

int DownloadListWidget::currentRow() const { return currentIndex().row(); }

QModelIndex DownloadListWidget::row_index(int row) const {
  return model() != nullptr ? model()->index(row, 0) : QModelIndex();
}

void DownloadListWidget::setCurrentRow(int row, QItemSelectionModel::SelectionFlags command) {
  if (selectionModel() != nullptr) selectionModel()->setCurrentIndex(row_index(row), command);
}

void DownloadListWidget::select_rows(std::optional<int> focused, const std::vector<int>& rows) {
  if (focused) setCurrentRow(*focused, QItemSelectionModel::NoUpdate);
  QItemSelection selection;
  for (const int row : rows) {
    const QModelIndex index = row_index(row);
    selection.select(index, index);
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> DownloadListWidget::selected_rows() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr) return rows;
  for (int row = 0; row < count(); ++row)
    if (row_shown(row) && selectionModel()->isSelected(row_index(row))) rows.push_back(row);
  return rows;
}

void DownloadListWidget::show_only(const std::vector<bool>& shown) {
  const std::size_t rows = static_cast<std::size_t>(count());
  // A row's hidden flag is looked up among all hidden ones: only the rows that change are set.
  for (std::size_t row = 0; row < rows; ++row) {
    const bool hide = row < shown.size() && !shown[row];
    if (isRowHidden(static_cast<int>(row)) != hide) setRowHidden(static_cast<int>(row), hide);
  }
  shown_ = shown;
  if (std::find(shown_.begin(), shown_.end(), false) == shown_.end()) shown_.clear();
}

void DownloadListWidget::show_only_from(int first, const std::vector<bool>& shown) {
  std::vector<bool> all = shown_;
  all.resize(static_cast<std::size_t>(first), true);  // empty: every row above shown
  all.insert(all.end(), shown.begin(), shown.end());
  for (std::size_t row = static_cast<std::size_t>(first); row < all.size(); ++row)
    if (isRowHidden(static_cast<int>(row)) == all[row]) setRowHidden(static_cast<int>(row), !all[row]);
  shown_ = std::move(all);
  if (std::find(shown_.begin(), shown_.end(), false) == shown_.end()) shown_.clear();
}

bool DownloadListWidget::row_shown(int row) const {
  return row >= 0 && row < count() && (static_cast<std::size_t>(row) >= shown_.size() || shown_[static_cast<std::size_t>(row)]);
}

void DownloadListWidget::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers held = event->modifiers();
  const bool shift_f10 = event->key() == Qt::Key_F10 && held.testFlag(Qt::ShiftModifier) &&
                         !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (event->key() == Qt::Key_Menu || shift_f10) {
    if (!event->isAutoRepeat() && on_menu_key) on_menu_key();
    event->accept();
    return;
  }
  // Arrows, Home, Page Down and the rest move the focus and selection as usual.
  QListView::keyPressEvent(event);
}

void DownloadListWidget::mousePressEvent(QMouseEvent* event) {
  // The right button's selection is the handler's own rule (it keeps a selection under the
  // pointer whatever the modifiers); the list's handling would undo it.
  if (event->button() != Qt::RightButton) QListView::mousePressEvent(event);
  if (on_mouse_down) on_mouse_down(event->button(), event->position().toPoint());
  event->accept();
}

void DownloadListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // A quick second press of another button is a press like the first one.
    mousePressEvent(event);
    return;
  }
  QListView::mouseDoubleClickEvent(event);
  if (on_double_click) on_double_click();
}

}  // namespace zephyra

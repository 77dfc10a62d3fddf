// The main window's display tick: the list's rows brought to the download table, and the focused
// row's progress under the list.
#include <QItemSelection>

#include <algorithm>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/download_list_delegate.h"
#include "Unit1/list_selection.h"
#include "Unit1/progress_text.h"
#include "qt/user_locale.h"
#include "platform/log/log.h"

namespace zephyra {

namespace {

// Row indexes that are selected now, as one flag per row.
std::vector<bool> selected_rows(const DownloadListWidget& list) {
  std::vector<bool> selected(static_cast<std::size_t>(list.count()), false);
  for (const QModelIndex& index : list.selectionModel()->selectedIndexes())
    if (index.row() >= 0 && index.row() < list.count())
      selected[static_cast<std::size_t>(index.row())] = true;
  return selected;
}

// Focus and exactly the flagged rows selected, as few ranges as possible.
void show_rows(DownloadListWidget& list, const RowSelection& next) {
  QItemSelectionModel& model = *list.selectionModel();
  const QModelIndex wanted = list.row_index(next.focus);
  if (model.currentIndex() != wanted) model.setCurrentIndex(wanted, QItemSelectionModel::NoUpdate);
  QItemSelection selection;
  const int count = static_cast<int>(next.selected.size());
  for (int first = 0; first < count;) {
    if (!next.selected[static_cast<std::size_t>(first)]) {
      ++first;
      continue;
    }
    int last = first;
    while (last + 1 < count && next.selected[static_cast<std::size_t>(last + 1)]) ++last;
    selection.select(list.row_index(first), list.row_index(last));
    first = last + 1;
  }
  model.select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

void TForm1::Timer1Timer() {
  Timer1->stop();  // ticks never overlap
  try {
    if (first_tick_) first_tick_steps();  // clears the flag first: start-up runs once
    if (drawing_) update_list();
    notice_endings();
    show_focused_progress();
    show_resolution_note();
    if (popup1->isVisible()) offer_row_commands();
    if (details_ && details_->isVisible()) details_->refresh();
  } catch (...) {
    log::swallowed("Timer1: the display tick");
    // The next tick tries again.
  }
  Timer1->start();
}

void TForm1::update_list() {
  if (list_rows_->rows_current()) {
    list_rows_->refresh();
    return;
  }
  // Rows only appended: the rows above keep their indexes, selection and focus as they are.
  const int first_new = downloadlist->count();
  if (list_rows_->refresh_appended()) {
    list_filter_->apply_from(first_new);
    downloadlist->doItemsLayout();
    return;
  }
  // Rows that come and go leave the selection and the focus on their indexes: the rows that
  // move up into the places of removed ones are selected as those were.
  const std::vector<bool> selected = selected_rows(*downloadlist);
  const int focus = downloadlist->currentRow();
  list_rows_->refresh();
  show_rows(*downloadlist, carry_selection(selected, focus, downloadlist->count()));
  list_filter_->apply();  // new rows are filtered too
  // The view lays out new rows later from its event loop; what follows must see them.
  downloadlist->doItemsLayout();
}

void TForm1::show_focused_progress() {
  const int row = downloadlist->currentRow();
  if (row < 0) {
    // The row they showed went (deleted, or the list emptied): its figures would be stale.
    const QString nothing = tr("progress");
    if (Label3->text() != nothing) {
      Label3->setText(nothing);
      Label3->adjustSize();
    }
    pbar1->setValue(0);
    return;
  }
  const QModelIndex shown = downloadlist->row_index(row);
  const QVariant status = shown.data(DownloadListModel::StatusRole);
  if (!status.isValid()) return;
  const int64_t total = shown.data(DownloadListModel::TotalRole).toLongLong();
  const int64_t received = shown.data(DownloadListModel::ReceivedRole).toLongLong();

  const qint64 parts_done = shown.data(DownloadListModel::PartsDoneRole).toLongLong();
  const qint64 parts_total = shown.data(DownloadListModel::PartsTotalRole).toLongLong();

  // The core's words are English; the one word this label shows is translated here. A stream of
  // parts has no total before its join: its parts stand for it.
  const QString parts = DownloadListDelegate::parts_text(shown);
  const QString caption =
      is_whole(received, total) ? tr("download complete")
      : !parts.isEmpty()
          ? QString::fromStdString(megabyte_text(received, user_decimal_point())) + QStringLiteral("Mb., ") + parts
          : QString::fromStdString(progress_caption(received, total, user_decimal_point()));
  if (Label3->text() != caption) {
    Label3->setText(caption);
    Label3->adjustSize();  // the label is sized to its text
  }
  // The bar follows the focused row: more bytes than announced fill it, and a row with no size
  // known yet shows it empty (full only once such an item is complete).
  const bool done = is_complete(static_cast<Status>(status.toInt()));
  const int percent =
      total > 0 || parts_total > 0 ? row_percent(received, total, parts_done, parts_total) : (done ? 100 : 0);
  pbar1->setValue(std::clamp(percent, pbar1->minimum(), pbar1->maximum()));
}

}  // namespace zephyra

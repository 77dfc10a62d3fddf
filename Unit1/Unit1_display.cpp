// The main window's display tick: row texts kept in line with the download table, the list
// repainted, and the focused row's progress under the list.
#include <QAnyStringView>
#include <QItemSelection>

#include <algorithm>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/download_row.h"
#include "manager/progress_text.h"
#include "qt/user_locale.h"
#include "platform/log/log.h"

namespace zephyra {

namespace {

// Row indexes that are selected now, as one flag per row.
std::vector<bool> selected_rows(const QListWidget& list) {
  std::vector<bool> selected(static_cast<std::size_t>(list.count()), false);
  for (const QModelIndex& index : list.selectionModel()->selectedIndexes())
    if (index.row() >= 0 && index.row() < list.count())
      selected[static_cast<std::size_t>(index.row())] = true;
  return selected;
}

// Selects exactly the flagged rows, as few ranges as possible.
void select_rows(QListWidget& list, const std::vector<bool>& selected) {
  QItemSelection selection;
  const int count = static_cast<int>(selected.size());
  for (int first = 0; first < count;) {
    if (!selected[static_cast<std::size_t>(first)]) {
      ++first;
      continue;
    }
    int last = first;
    while (last + 1 < count && selected[static_cast<std::size_t>(last + 1)]) ++last;
    selection.select(list.model()->index(first, 0), list.model()->index(last, 0));
    first = last + 1;
  }
  list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Brings the rows to `names`: selection kept by row index (new rows unselected), focus kept while
// its row exists. Rows are rewritten in place rather than cleared, so the list keeps its scroll
// position; the texts, selection and focus are those of a full replacement.
void replace_rows(QListWidget& list, const std::vector<std::string>& names) {
  const int old_count = list.count();
  const int new_count = static_cast<int>(names.size());
  const RowSelection next = carry_selection(selected_rows(list), list.currentRow(), new_count);

  for (int i = 0; i < std::min(old_count, new_count); ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    if (!QAnyStringView::equal(list.item(i)->text(), QUtf8StringView(name)))
      list.item(i)->setText(QString::fromStdString(name));
  }
  if (new_count < old_count) {
    list.model()->removeRows(new_count, old_count - new_count);
  } else if (new_count > old_count) {
    // Rows of their own kind, which tell a screen reader their status and figures.
    for (int i = old_count; i < new_count; ++i)
      list.addItem(new DownloadRow(QString::fromStdString(names[static_cast<std::size_t>(i)])));
  }

  QItemSelectionModel& selection = *list.selectionModel();
  const QModelIndex wanted = next.focus >= 0 ? list.model()->index(next.focus, 0) : QModelIndex();
  if (selection.currentIndex() != wanted)
    selection.setCurrentIndex(wanted, QItemSelectionModel::NoUpdate);
  select_rows(list, next.selected);
  // The view lays out new rows later from its event loop; the repaint that follows must see them.
  list.doItemsLayout();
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
  } catch (...) {
    log::swallowed("Timer1: the display tick");
    // The next tick tries again.
  }
  Timer1->start();
}

void TForm1::update_list() {
  // Names never change while an item is in the table, so an unchanged table version means the
  // rows still match and the comparison can be skipped.
  const uint64_t version = state_.table.version();
  if (version == shown_table_version_) {
    downloadlist->viewport()->repaint();
    return;
  }
  // Compare in place under the table's lock (reading the row texts touches nothing else), so no
  // name is copied.
  const int row_count = downloadlist->count();
  bool same = true;
  int item_count = 0;
  state_.table.walk([&](int i, const Tinetfile& item) {
    item_count = i + 1;
    same = i < row_count &&
           QAnyStringView::equal(downloadlist->item(i)->text(), QUtf8StringView(item.name));
    return same;
  });

  if (!same || item_count != row_count) {
    // One consistent view of the names for the rebuild.
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(row_count) + 16);
    state_.table.walk([&names](int, const Tinetfile& item) {
      names.push_back(item.name);
      return true;
    });
    replace_rows(*downloadlist, names);
  }
  shown_table_version_ = version;

  // Every visible row is drawn again from the current fields of its item.
  downloadlist->viewport()->repaint();
}

void TForm1::show_focused_progress() {
  const int row = downloadlist->currentRow();
  if (row < 0) return;  // label and bar keep what they show
  const std::shared_ptr<Tinetfile> item = state_.table.at(row);
  if (!item) return;
  const int64_t total = item->total.load();
  const int64_t received = item->received.load();

  // The core's words are English; the one word this label shows is translated here.
  const QString caption = is_whole(received, total)
                              ? tr("download complete")
                              : QString::fromStdString(progress_caption(received, total, user_decimal_point()));
  if (Label3->text() != caption) {
    Label3->setText(caption);
    Label3->adjustSize();  // the label is sized to its text
  }
  // The bar follows the focused row: more bytes than announced fill it, and a row with no size
  // known yet shows it empty (full only once such an item is complete).
  const Status status = item->status.load();
  const bool done = is_complete(status);
  const int percent = total > 0 ? percent_of(received, total) : (done ? 100 : 0);
  pbar1->setValue(std::clamp(percent, pbar1->minimum(), pbar1->maximum()));
}

}  // namespace zephyra

// The main window's display tick: row texts kept in line with the download table, the list
// repainted, and the focused row's progress under the list.
#include <QItemSelection>

#include <algorithm>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "manager/progress_text.h"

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

}  // namespace

void TForm1::Timer1Timer() {
  Timer1->stop();  // ticks never overlap
  try {
    if (first_tick_) {
      first_tick_ = false;  // the start-up work runs once, even when it fails
      first_tick_steps();
    }
    if (drawing_) update_list();
    show_focused_progress();
  } catch (...) {
    // The next tick tries again.
  }
  Timer1->start();
}

void TForm1::update_list() {
  // One consistent view of the names; the table's lock is not held while the rows change.
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(downloadlist->count()) + 16);
  state_.table.walk([&names](int, const Tinetfile& item) {
    names.push_back(item.name);
    return true;
  });

  const int old_count = downloadlist->count();
  const int new_count = static_cast<int>(names.size());
  std::vector<int> changed;
  for (int i = 0; i < std::min(old_count, new_count); ++i)
    if (downloadlist->item(i)->text() != QString::fromStdString(names[static_cast<std::size_t>(i)]))
      changed.push_back(i);

  if (old_count != new_count || !changed.empty()) {
    const int focus = downloadlist->currentRow();
    const RowSelection next = carry_selection(selected_rows(*downloadlist), focus, new_count);

    // Rows are rewritten in place rather than cleared, so the list keeps its scroll position;
    // the texts, selection and focus that result are those of a full replacement.
    for (int i : changed) downloadlist->item(i)->setText(QString::fromStdString(names[static_cast<std::size_t>(i)]));
    if (new_count < old_count) {
      downloadlist->model()->removeRows(new_count, old_count - new_count);
    } else if (new_count > old_count) {
      QStringList added;
      added.reserve(new_count - old_count);
      for (int i = old_count; i < new_count; ++i)
        added << QString::fromStdString(names[static_cast<std::size_t>(i)]);
      downloadlist->addItems(added);
    }

    QItemSelectionModel& selection = *downloadlist->selectionModel();
    const QModelIndex wanted =
        next.focus >= 0 ? downloadlist->model()->index(next.focus, 0) : QModelIndex();
    if (selection.currentIndex() != wanted)
      selection.setCurrentIndex(wanted, QItemSelectionModel::NoUpdate);
    select_rows(*downloadlist, next.selected);
    // The view lays out new rows later from its event loop; the repaint below must see them.
    downloadlist->doItemsLayout();
  }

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

  const QString caption = QString::fromStdString(progress_caption(received, total));
  if (Label3->text() != caption) {
    Label3->setText(caption);
    Label3->adjustSize();  // the label is sized to its text
  }
  // More bytes than announced fill the bar rather than being ignored by it.
  if (total > 0)
    pbar1->setValue(std::clamp(percent_of(received, total), pbar1->minimum(), pbar1->maximum()));
}

}  // namespace zephyra

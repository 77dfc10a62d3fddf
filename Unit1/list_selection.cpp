/*
 * Works out the list's next focus and selection as new values, going by row index across a refresh
 * and by the row under the pointer for a right click.
 */
#include "Unit1/list_selection.h"

#include <algorithm>

namespace zephyra {

RowSelection carry_selection(const std::vector<bool>& old_selected, int old_focus, int new_count) {
  RowSelection next;
  const int count = new_count > 0 ? new_count : 0;
  next.selected.assign(static_cast<std::size_t>(count), false);
  // Old flags {true, false, true} and two new rows keep {true, false}; a focus on row 2 becomes
  // -1.
  const std::size_t kept = std::min(old_selected.size(), next.selected.size());
  for (std::size_t i = 0; i < kept; ++i) next.selected[i] = old_selected[i];
  next.focus = old_focus >= 0 && old_focus < count ? old_focus : -1;
  return next;
}

ListSelection right_button_selection(const ListSelection& current,
                                     std::optional<int> row_under_pointer, int row_count) {
  if (!row_under_pointer || *row_under_pointer < 0 || *row_under_pointer >= row_count)
    return current;
  const int row = *row_under_pointer;
  ListSelection next;
  next.focused = row;
  if (std::find(current.selected.begin(), current.selected.end(), row) != current.selected.end())
    next.selected = current.selected;
  else
    next.selected = {row};
  return next;
}

}  // namespace zephyra

// How the download list's focus and selection move: across a refresh of its rows, and when the
// right button is pressed on it. Pure functions, so they are tested without windows.
#pragma once

#include <optional>
#include <vector>

namespace zephyra {

struct RowSelection {
  std::vector<bool> selected;  // one entry per new row
  int focus = -1;              // -1: no focused row
  bool operator==(const RowSelection&) const = default;
};

// Selection and focus after the rows are refreshed: selection is kept by row index, rows at or
// beyond the old row count start unselected, and the focus stays on its index while it exists.
RowSelection carry_selection(const std::vector<bool>& old_selected, int old_focus, int new_count);

// The list's focus and selection.
struct ListSelection {
  std::optional<int> focused;
  std::vector<int> selected;  // ascending, no repeats
  bool operator==(const ListSelection&) const = default;
};

// The right button pressed on the list, before the popup opens. No row under the pointer (or a
// row outside the list): nothing changes. Otherwise that row is focused; when it is selected
// already the whole selection stays, else it becomes the only selected row.
ListSelection right_button_selection(const ListSelection& current,
                                     std::optional<int> row_under_pointer, int row_count);

}  // namespace zephyra

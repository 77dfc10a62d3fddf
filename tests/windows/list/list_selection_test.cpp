// How the list's focus and selection move across a refresh and under the right button, as tables.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Unit1/list_selection.h"

namespace zephyra {
namespace {

// Each index in `set` must be below `count`, as operator[] doesn't check it. The result has one
// entry per row, so flags(4, {}) means four unselected rows, unlike {}, which means no rows.
std::vector<bool> flags(int count, std::initializer_list<int> set) {
  std::vector<bool> out(static_cast<std::size_t>(count), false);
  for (int i : set) out[static_cast<std::size_t>(i)] = true;
  return out;
}

// Selection and focus are carried by position, not by item: flags at or past new_count are
// dropped, and a focus there becomes -1. Going from 6 rows to 4 with 4 and 5 selected and 5
// focused leaves nothing selected and no focus.
TEST(CarrySelection, KeepsIndexesAndFocus) {
  struct Row {
    const char* name;
    std::vector<bool> old_selected;
    int old_focus;
    int new_count;
    RowSelection expected;
  };
  const Row rows[] = {
      {"append while 2 and 5 are selected, 5 focused", flags(7, {2, 5}), 5, 8,
       {flags(8, {2, 5}), 5}},
      {"selected 3 and 4 removed with later rows", flags(8, {3, 4}), 4, 6, {flags(6, {3, 4}), 4}},
      {"the last rows selected and removed", flags(6, {4, 5}), 5, 4, {flags(4, {}), -1}},
      {"focus on a row that went away", flags(5, {}), 4, 3, {flags(3, {}), -1}},
      {"no focus stays none", flags(3, {0}), -1, 5, {flags(5, {0}), -1}},
      {"everything selected then rows added", flags(3, {0, 1, 2}), 0, 6, {flags(6, {0, 1, 2}), 0}},
      {"from no rows", {}, -1, 2, {flags(2, {}), -1}},
      {"to no rows", flags(2, {0, 1}), 1, 0, {{}, -1}},
  };
  for (const Row& row : rows) {
    // Names the failing case; EXPECT_EQ lets the later ones still run.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(carry_selection(row.old_selected, row.old_focus, row.new_count), row.expected);
  }
}

// A selected row takes the focus and keeps the whole selection, while an unselected one replaces
// it.
TEST(RightButton, SelectionBeforeThePopupOpens) {
  struct Row {
    const char* name;
    ListSelection before;
    std::optional<int> row;
    ListSelection after;
  } rows[] = {
      {"selected row in three keeps all three", {0, {1, 3, 4}}, 3, {3, {1, 3, 4}}},
      {"unselected row is selected alone", {0, {1, 3, 4}}, 2, {2, {2}}},
      {"row in an empty selection", {std::nullopt, {}}, 5, {5, {5}}},
      {"below the last row changes nothing", {1, {1, 3}}, std::nullopt, {1, {1, 3}}},
      {"a row index past the list changes nothing", {1, {1, 3}}, 6, {1, {1, 3}}},
      {"a negative row changes nothing", {1, {1, 3}}, -1, {1, {1, 3}}},
      {"the focused row itself, selected", {4, {4}}, 4, {4, {4}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The list has 6 rows here, so 0 to 5 are valid and 6 is the first index past the end.
    EXPECT_EQ(right_button_selection(r.before, r.row, 6), r.after);
  }
}

}  // namespace
}  // namespace zephyra

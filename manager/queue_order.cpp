#include "manager/queue_order.h"

#include <algorithm>
#include <memory>
#include <numeric>

namespace zephyra {

namespace {

std::vector<int> all_rows(int count) {
  std::vector<int> rows(static_cast<std::size_t>(std::max(count, 0)));
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}

// The shown rows inside the table, ascending, with a flag for each that is selected.
struct Lineup {
  std::vector<int> rows;
  std::vector<bool> selected;
};

Lineup lineup(int count, const std::vector<int>& selected, const ShownRows& shown) {
  Lineup line;
  for (const int row : shown.empty() ? all_rows(count) : shown)
    if (row >= 0 && row < count && (line.rows.empty() || row > line.rows.back())) line.rows.push_back(row);
  line.selected.assign(line.rows.size(), false);
  for (const int row : selected) {
    const auto found = std::lower_bound(line.rows.begin(), line.rows.end(), row);
    if (found != line.rows.end() && *found == row) line.selected[static_cast<std::size_t>(found - line.rows.begin())] = true;
  }
  return line;
}

}  // namespace

bool move_offered(QueueMove move, int row_count, const std::vector<int>& selected, const ShownRows& shown) {
  const Lineup line = lineup(row_count, selected, shown);
  const auto first = std::find(line.selected.begin(), line.selected.end(), true);
  if (first == line.selected.end()) return false;
  const auto last = std::find(line.selected.rbegin(), line.selected.rend(), true);
  const int top = line.rows[static_cast<std::size_t>(first - line.selected.begin())];
  const int bottom = line.rows[line.rows.size() - 1 - static_cast<std::size_t>(last - line.selected.rbegin())];
  int chosen = 0;
  for (const bool flag : line.selected) chosen += flag ? 1 : 0;
  switch (move) {
    case QueueMove::up:
      // An unselected shown row above the last selected one.
      return std::find(line.selected.begin(), line.selected.end(), false) <
             line.selected.end() - 1 - (last - line.selected.rbegin());
    case QueueMove::down:
      return std::find(line.selected.rbegin(), line.selected.rend(), false) <
             line.selected.rend() - 1 - (first - line.selected.begin());
    case QueueMove::to_top:
      // The whole table counts: hidden rows above a selected one too.
      return bottom >= chosen;
    case QueueMove::to_bottom:
      return top < row_count - chosen;
  }
  return false;
}

std::vector<int> move_rows(DownloadTable& table, QueueMove move, const std::vector<int>& selected,
                           const ShownRows& shown, QueueSaver* saver) {
  const int count = table.download_count();
  const Lineup line = lineup(count, selected, shown);
  const std::size_t n = line.rows.size();
  // The items, not their places: every move shifts the places of others.
  std::vector<std::shared_ptr<Tinetfile>> items(n), moving;
  for (std::size_t i = 0; i < n; ++i) {
    items[i] = table.at(line.rows[i]);
    if (line.selected[i]) moving.push_back(items[i]);
  }
  const uint64_t before = table.version();
  switch (move) {
    case QueueMove::up: {
      // Top down: each selected row goes to the place of the shown row over it, or right under
      // the selected one over it, which moved already; rows at the top, all selected, stay. A
      // move shifts only the places it passes, so the rows below are where they were.
      std::size_t stuck = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (!line.selected[i]) continue;
        if (i == stuck) {
          ++stuck;
          continue;
        }
        const int to = line.selected[i - 1] ? table.position_of(items[i - 1].get()) + 1 : line.rows[i - 1];
        table.move(line.rows[i], to);
      }
      break;
    }
    case QueueMove::down: {
      std::size_t stuck = n;
      for (std::size_t i = n; i-- > 0;) {
        if (!line.selected[i]) continue;
        if (i + 1 == stuck) {
          --stuck;
          continue;
        }
        const int to = line.selected[i + 1] ? table.position_of(items[i + 1].get()) - 1 : line.rows[i + 1];
        table.move(line.rows[i], to);
      }
      break;
    }
    case QueueMove::to_top:
      for (std::size_t k = 0; k < moving.size(); ++k)
        table.move(table.position_of(moving[k].get()), static_cast<int>(k));
      break;
    case QueueMove::to_bottom:
      for (std::size_t k = 0; k < moving.size(); ++k)
        table.move(table.position_of(moving[moving.size() - 1 - k].get()), count - 1 - static_cast<int>(k));
      break;
  }
  if (table.version() != before && saver != nullptr) saver->save();
  std::vector<int> now;
  for (const auto& item : moving)
    if (const int at = table.position_of(item.get()); at >= 0) now.push_back(at);
  std::sort(now.begin(), now.end());
  return now;
}

}  // namespace zephyra

#include "manager/row_items.h"

#include <algorithm>

namespace zephyra {

std::vector<std::shared_ptr<Tinetfile>> items_of(const DownloadTable& table, const std::vector<int>& rows) {
  const auto all = table.snapshot();
  std::vector<std::shared_ptr<Tinetfile>> out;
  for (const int row : rows) {
    if (row < 0 || row >= static_cast<int>(all.size())) continue;
    const auto& item = all[static_cast<std::size_t>(row)];
    if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
  }
  return out;
}

void remove_from_table(DownloadTable& table, const Tinetfile& item) {
  // Only this thread removes, so the position found is still the item's when removing.
  if (const int position = table.position_of(&item); position >= 0) table.remove(position);
}

}  // namespace zephyra

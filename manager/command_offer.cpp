#include "manager/command_offer.h"

#include <algorithm>

#include "talvik_proc/item_life.h"

namespace zephyra {

bool applies_to(ItemCommand command, const std::shared_ptr<Tinetfile>& item,
                const RetryPolicy* retries) {
  const Status status = item->status.load();
  switch (command) {
    case ItemCommand::pause:
      if (is_failed(status)) return retries != nullptr && retries->pending(item).has_value();
      return status == Status::queued || status == Status::receiving ||
             (status == Status::idle && !is_paused(*item));
    case ItemCommand::start:
      return status == Status::queued || is_failed(status) || is_paused(*item);
    case ItemCommand::restart:
      // An item found whole on disk has no stream to fetch again.
      return !item->url.empty() && !is_request(status);
    case ItemCommand::open_file:
    case ItemCommand::show_file:
    case ItemCommand::delete_item:
    case ItemCommand::delete_file:
    case ItemCommand::open_on_site: return true;
  }
  return true;
}

bool offered(ItemCommand command, const DownloadTable& table, const std::vector<int>& rows,
             const RetryPolicy* retries) {
  // Not items_of: a repeated row changes no answer, and every row of a long list is looked at
  // once.
  const auto all = table.snapshot();
  return std::any_of(rows.begin(), rows.end(), [&](int row) {
    return row >= 0 && row < static_cast<int>(all.size()) &&
           applies_to(command, all[static_cast<std::size_t>(row)], retries);
  });
}

}  // namespace zephyra

#include "manager/all_items_commands.h"

#include <algorithm>

#include "manager/command_offer.h"
#include "manager/item_commands.h"
#include "talvik_proc/item_life.h"

namespace zephyra {

bool applies_to(AllItemsCommand command, const std::shared_ptr<Tinetfile>& item,
                const RetryPolicy& retries) {
  switch (command) {
    case AllItemsCommand::pause_all: return applies_to(ItemCommand::pause, item, &retries);
    case AllItemsCommand::start_all: return is_paused(*item);
    case AllItemsCommand::retry_failed: return is_failed(item->status.load());
  }
  return false;
}

bool offered(AllItemsCommand command, const std::vector<std::shared_ptr<Tinetfile>>& items,
             const RetryPolicy& retries) {
  return std::any_of(items.begin(), items.end(),
                     [&](const auto& item) { return applies_to(command, item, retries); });
}

CommandResult run_all_items_command(AllItemsCommand command, const DownloadTable& table,
                                    RetryPolicy& retries) {
  if (command == AllItemsCommand::pause_all)
    return pause_command(table, select_all_rows(table.download_count()), &retries);
  CommandResult result;
  for (const auto& item : table.snapshot()) {
    if (command == AllItemsCommand::start_all) {
      if (requeue_paused(*item)) ++result.items;
      continue;
    }
    const Status status = item->status.load();
    // Only from the ending seen: a run or a retry that moved it meanwhile wins.
    if (!is_failed(status) || !requeue_failed(*item, status)) continue;
    // Queued by the user: the retries it gets start from none, and a waiting one is void.
    retries.forget(item);
    ++result.items;
  }
  return result;
}

}  // namespace zephyra

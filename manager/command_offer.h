// Which rows pause, start and restart apply to, so the menu offers them only there and the
// commands leave the other rows alone.
#pragma once

#include <memory>
#include <vector>

#include "manager/item_commands.h"
#include "manager/retry_policy.h"

namespace zephyra {

// Whether the command applies to the item as it is now: pause to an item that runs or is to run
// (queued, starting, receiving, failed with a retry waiting in `retries`), start to one that
// waits for it (queued, paused, failed), restart to one with a stream that no stop is pending
// on. The other commands apply to any item. `retries` may be null: no retry waits.
bool applies_to(ItemCommand command, const std::shared_ptr<Tinetfile>& item,
                const RetryPolicy* retries = nullptr);

// Whether the command is offered for the rows: it applies to at least one of their items.
bool offered(ItemCommand command, const DownloadTable& table, const std::vector<int>& rows,
             const RetryPolicy* retries = nullptr);

}  // namespace zephyra

// The commands on every item of the list at once: pause all, start all and retry failed. Each
// reuses the rule of its per-row command (manager/command_offer.h) but leaves the starting to
// the scheduler's tick, so what they queue starts within maxdls. On the stepping thread (the
// window's UI thread), as the per-row commands.
#pragma once

#include <memory>
#include <vector>

#include "manager/command_result.h"
#include "manager/retry_policy.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

enum class AllItemsCommand {
  pause_all,     // every queued, starting or receiving item, and every failed one whose retry
                 // waits, paused (as pause on its row)
  start_all,     // every paused item queued again, for the tick to start within maxdls
  retry_failed,  // every failed item queued again, its count of tries started afresh
};

// Whether the command would act on the item as it is now.
bool applies_to(AllItemsCommand command, const std::shared_ptr<Tinetfile>& item,
                const RetryPolicy& retries);

// Whether the command is offered: it applies to at least one of the items.
bool offered(AllItemsCommand command, const std::vector<std::shared_ptr<Tinetfile>>& items,
             const RetryPolicy& retries);

// Runs the command over every item of the table; `items` counts those it acted on. No run is
// started here: the caller's next step starts what was queued.
CommandResult run_all_items_command(AllItemsCommand command, const DownloadTable& table,
                                    RetryPolicy& retries);

}  // namespace zephyra

// One run of one download, and the stop that ends a run at once from another thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "talvik_proc/item_life.h"  // claim_run, stop_transfer
#include "talvik_proc/run_policy.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra {

// Thread body of a run claimed with claim_run. The outcome is the item's status.
void download_worker(std::shared_ptr<Tinetfile> item, uint64_t run, RunPolicy policy = {});

// Claims a run and starts its worker on a detached thread, under the default policy (connections
// as many as help, no receive limit). False when the item already has a live run or no thread
// could be started.
bool start_worker(const std::shared_ptr<Tinetfile>& item);
// The same under `policy`, and once the run is over, on its thread, `after_run`: the session
// hears there that the run ended. Not called when no worker was started.
bool start_worker_then(const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
                       std::function<void()> after_run);

}  // namespace zephyra

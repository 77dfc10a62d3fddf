// One run of one download, and the stop that ends a run at once from another thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/program/owned_threads.h"
#include "talvik_proc/item_life.h"  // claim_run, stop_transfer
#include "talvik_proc/run_policy.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra {

// Thread body of a run claimed with claim_run. The outcome is the item's status.
void download_worker(std::shared_ptr<Tinetfile> item, uint64_t run, RunPolicy policy = {});

// Claims a run and starts its worker on a thread of `owner` under `policy`, and once the run is
// over, on its thread, `after_run`: the session hears there that the run ended. Not called when
// no worker was started. False when the item already has a live run or no thread could be started.
bool start_worker_on(OwnedThreads& owner, const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
                     std::function<void()> after_run);
// The same on the process's own owner, for tests and tools that hold no session: it ends as the
// process exits, stopping the runs still going (left idle) and joining every one. Under the default policy (connections as many as help, no receive limit).
bool start_worker(const std::shared_ptr<Tinetfile>& item);
bool start_worker_then(const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
                       std::function<void()> after_run);

}  // namespace zephyra

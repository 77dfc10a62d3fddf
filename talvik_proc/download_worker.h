// One run of one download, and the stop that ends a run at once from another thread.
#pragma once

#include <cstdint>
#include <memory>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

// Makes a new run the owner of the item; 0 when a live run already owns it, so an item never
// has two workers. Done by the starter, before the thread exists, so a stop that comes before
// the thread runs also stops that run.
uint64_t claim_run(Tinetfile& item);

// Thread body of a run claimed with claim_run. The outcome is the item's status.
void download_worker(std::shared_ptr<Tinetfile> item, uint64_t run);

// Claims a run and starts its worker on a detached thread. False when the item already has a
// live run or no thread could be started.
bool start_worker(const std::shared_ptr<Tinetfile>& item);

// Writes pause_request, closes the item's handles and output file, and disowns the running run,
// which then writes nothing more into the item.
void stop_transfer(Tinetfile& item);

}  // namespace zephyra

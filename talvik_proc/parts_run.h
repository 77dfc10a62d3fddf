// The run of an item that is a stream of parts (item->plan): every part missing on disk fetched
// through the transfer engine, several at once, each checked whole before the sidecar names it;
// then the tracks laid end to end and joined into the item's file. A stopped run writes nothing
// more and keeps its whole parts, so the next run fetches only what is missing; a part that
// fails after its retries fails the item with a reason naming the part.
#pragma once

#include <cstdint>
#include <memory>

#include "talvik_proc/run_policy.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra {

// At most this many parts at once when the policy leaves the number of connections open.
inline constexpr int kPartsAtOnce = 8;

// Thread body of a run claimed with claim_run, for an item with a plan. The outcome is the
// item's status.
void run_parts(const std::shared_ptr<Tinetfile>& item, uint64_t run, const RunPolicy& policy);

}  // namespace zephyra

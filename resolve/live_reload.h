// A live playlist read again for the parts engine: what it lists now, by the same choice that
// made the plan, so a recording follows the variant it started on.
#pragma once

#include <functional>

#include "resolve/media_sources.h"
#include "talvik_proc/part_plan.h"

namespace zephyra {

// Reads plan.playlist_url again at each call (one bounded page fetch, and a master's variant):
// its one track's parts now, and whether it has ended. A playlist that can't be fetched or read
// gives no parts and has not ended, so the next call tries again. Empty for a plan that is not
// live.
std::function<LiveReading()> live_reload(const PartPlan& plan, const MediaChoice& choice);

}  // namespace zephyra

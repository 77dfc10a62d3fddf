// How many streams of one watch page are worth a size probe. A page may name any number of
// streams; each probe is a request, so a hostile page of 100 000 streams would otherwise cost
// hours of requests before anything is queued.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "resolve/stream_map.h"

namespace zephyra {

// Sites name a stream per quality and format: a few dozen at most.
constexpr std::size_t kMaxProbesPerPage = 64;

// Keeps the longest run of streams from the page's start whose "url" parameters, the probes
// select_stream makes, number at most `max_probes`; the streams after it are dropped, so the
// choice among the kept ones is the one the whole page would have given them. Returns how many
// streams were dropped.
std::size_t keep_probe_budget(std::vector<StreamParams>& streams,
                              std::size_t max_probes = kMaxProbesPerPage);

// What a resolution tells about the streams it dropped: "N streams beyond the first K ignored";
// empty when none was.
std::string ignored_streams_note(std::size_t ignored, std::size_t kept);

}  // namespace zephyra

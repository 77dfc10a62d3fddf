// A watch page's streams with their probed sizes: what both the resolution and the offer of its
// streams start from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resolve/resolver.h"
#include "resolve/stream_map.h"

namespace zephyra {

struct WatchStreams {
  std::vector<StreamParams> streams;  // within the probe budget
  std::vector<int64_t> sizes;         // of probed_addresses(streams)
  std::string note;                   // the streams beyond the budget, empty when none
  std::string probe_failure;          // the first transport failure of a probe, empty when none
};

// Probes the map's streams, context.in_flight.probes at once. Nothing when stopped on the way.
std::optional<WatchStreams> probe_watch_streams(const ResolverContext& context,
                                                const std::string& stream_map);

}  // namespace zephyra

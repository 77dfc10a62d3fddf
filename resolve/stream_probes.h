// The sizes of a watch page's streams, learned with several probes at once, and the choice made
// over them exactly as the one-by-one walk makes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resolve/stream_map.h"

namespace zephyra {

using ProbeFunction = std::function<int64_t(const std::string&)>;

// The decoded address of every "url" parameter, in map order: the probes select_stream makes.
std::vector<std::string> probed_addresses(const std::vector<StreamParams>& streams);

// Probes the addresses with at most `limit` requests at once (1: one after another) and gives
// the sizes in the addresses' order. Nothing when `*stop` was raised before every probe ran.
std::optional<std::vector<int64_t>> probe_all(const std::vector<std::string>& addresses,
                                              const ProbeFunction& probe, int limit,
                                              const std::atomic<bool>* stop);

// select_stream over sizes probed beforehand: it sees them in the order it asks for them, so it
// chooses what it chooses with its probes made one by one, ties and failed probes included.
// `sizes` are those of probed_addresses(streams).
StreamChoice select_probed(const std::vector<StreamParams>& streams, int32_t quality,
                           const std::vector<int64_t>& sizes);

}  // namespace zephyra

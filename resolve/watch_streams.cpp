/*
 * Splits a stream map, cuts its streams to the probe budget and probes their addresses in
 * parallel; the probes share one failure text under a mutex.
 */
#include "resolve/watch_streams.h"

#include <mutex>

#include "resolve/probe_budget.h"
#include "resolve/stream_probes.h"
#include "talvik_proc/fetch.h"

namespace zephyra {

std::optional<WatchStreams> probe_watch_streams(const ResolverContext& context,
                                                const std::string& stream_map) {
  WatchStreams found;
  found.streams = split_stream_map(stream_map);
  // Cut before probed_addresses() reads the list, so the sizes belong to the streams that are
  // kept.
  const std::size_t ignored = keep_probe_budget(found.streams);
  found.note = ignored_streams_note(ignored, found.streams.size());
  // Probes run in parallel: the first transport failure one meets names the cause for all.
  std::mutex failure_mutex;
  std::string probe_failure;  // failure_mutex
  const ProbeFunction probe = [&](const std::string& stream_address) {
    SizeProbe probed = probe_stream(stream_address);
    std::lock_guard lock(failure_mutex);
    // A probe without a failure moves in an empty text, which leaves the place open for a later
    // one.
    if (probe_failure.empty()) probe_failure = std::move(probed.failure);
    return probed.size;
  };
  auto sizes = probe_all(probed_addresses(found.streams), probe, context.in_flight.probes, context.stop);
  if (!sizes) return std::nullopt;
  found.sizes = std::move(*sizes);
  std::lock_guard lock(failure_mutex);
  found.probe_failure = std::move(probe_failure);
  return found;
}

}  // namespace zephyra

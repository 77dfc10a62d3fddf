#include "resolve/stream_probes.h"

#include <stdexcept>

#include "resolve/ordered_walk.h"
#include "talvik_proc/text.h"
#include "platform/log/log.h"

namespace zephyra {

std::vector<std::string> probed_addresses(const std::vector<StreamParams>& streams) {
  std::vector<std::string> addresses;
  for (const auto& stream : streams)
    for (const auto& [key, value] : stream)
      if (key == "url") addresses.push_back(url_decode(value));
  return addresses;
}

std::optional<std::vector<int64_t>> probe_all(const std::vector<std::string>& addresses,
                                              const ProbeFunction& probe, int limit,
                                              const std::atomic<bool>* stop) {
  std::vector<int64_t> sizes;
  sizes.reserve(addresses.size());
  bool failed = false;
  // A probe that throws (out of memory) must not end its thread: it is carried over and thrown
  // here, where the one-by-one walk would have thrown it.
  const auto probe_one = [&](std::size_t i) -> std::optional<int64_t> {
    try {
      return probe(addresses[i]);
    } catch (...) {
      log::swallowed("stream probes: probing a stream");
      return std::nullopt;
    }
  };
  const bool all = walk_in_order<std::optional<int64_t>>(
      addresses.size(), limit, stop, probe_one, [&](std::optional<int64_t> size) {
        failed = failed || !size;
        sizes.push_back(size.value_or(-1));
      });
  if (failed) throw std::runtime_error("a size probe failed");
  if (!all) return std::nullopt;
  return sizes;
}

StreamChoice select_probed(const std::vector<StreamParams>& streams, int32_t quality,
                           const std::vector<int64_t>& sizes) {
  const std::vector<std::string> addresses = probed_addresses(streams);
  std::size_t next = 0;
  return select_stream(streams, quality, [&](const std::string& address) -> int64_t {
    // The same decoding in the same order gives the same address; anything else is unknown.
    const std::size_t i = next++;
    return i < sizes.size() && i < addresses.size() && addresses[i] == address ? sizes[i] : -1;
  });
}

}  // namespace zephyra

/*
 * Cuts a page's stream list to a probe limit and words the note about the cut.
 */
#include "resolve/probe_budget.h"

#include <cstddef>

namespace zephyra {

std::size_t keep_probe_budget(std::vector<StreamParams>& streams, std::size_t max_probes) {
  std::size_t probes = 0, kept = 0;
  for (; kept < streams.size(); ++kept) {
    for (const auto& param : streams[kept]) probes += param.key == "url";
    // With a limit of 64 and streams holding 40, 24 and 1 urls, the third brings 65, so two are
    // kept.
    if (probes > max_probes) break;
  }
  const std::size_t ignored = streams.size() - kept;
  streams.resize(kept);
  return ignored;
}

std::string ignored_streams_note(std::size_t ignored, std::size_t kept) {
  if (ignored == 0) return {};
  return std::to_string(ignored) + (ignored == 1 ? " stream" : " streams") + " beyond the first " +
         std::to_string(kept) + " ignored";
}

}  // namespace zephyra

#include "resolve/video_walk.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "resolve/address_kind.h"
#include "resolve/ordered_walk.h"
#include "resolve/resolution.h"
#include "resolve/running_resolution.h"
#include "platform/log/log.h"

namespace zephyra {

void resolve_videos_in_order(ResolverContext& context, const std::vector<std::string>& ids,
                             bool save_after_each, const StreamPicks& picks) {
  const RunningResolution running(context);
  // The names a listing of another site gave the addresses picked from it: their own answers
  // name nothing.
  std::unordered_map<std::string, std::string> titles;
  if (std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return is_input_address(id); })) {
    const CandidateList listed = context.candidates.current();
    for (std::size_t i = 0; i < listed.ids.size() && i < listed.titles.size(); ++i)
      titles.emplace(listed.ids[i], listed.titles[i]);
  }
  struct Resolved {
    std::string address;
    std::optional<PageResolution> resolution;
  };
  const auto resolve = [&](std::size_t i) -> Resolved {
    try {
      const bool web = is_input_address(ids[i]);
      std::string address = web ? ids[i] : watch_address(context.site, ids[i]);
      const auto titled = web ? titles.find(ids[i]) : titles.end();
      const auto picked = picks.find(ids[i]);
      auto resolution = resolve_page(context, address, false, Earlier::resume,
                                     titled != titles.end() ? titled->second : std::string(),
                                     picked != picks.end() ? &picked->second : nullptr);
      return {std::move(address), std::move(resolution)};
    } catch (...) {
      log::swallowed("video walk: resolving an id");
      return {};  // the address could not be built: this id yields nothing
    }
  };
  // An id applied and not yet saved: the save waits for the last of the results that came in
  // together, since each save writes the whole list (once per id, 10000 ids wrote 50 million ids).
  bool owed = false;
  const auto save = [&] {
    owed = false;
    try {
      context.save_download_list();
    } catch (...) {
      log::swallowed("video walk: saving the list");
      // The walk goes on with the next id whatever happened to this one.
    }
  };
  const auto apply = [&](const Resolved& resolved, bool more) {
    if (!resolved.resolution) {
      if (owed && !more) save();
      return;
    }
    // The walk saves by itself below, whatever the id resolved to.
    const Resolution result = apply_resolution(context, *resolved.resolution, false);
    if (context.on_resolved) {
      try {
        context.on_resolved(resolved.address, result);
      } catch (...) {
        log::swallowed("video walk: telling the result");
        // Telling is a courtesy; the walk goes on.
      }
    }
    if (!save_after_each || !context.save_download_list) return;
    owed = true;
    if (!more) save();
  };
  walk_in_order<Resolved>(ids.size(), context.in_flight.videos, context.stop, resolve, apply);
  // A stop may come between ids that came in together.
  if (owed) save();
}

}  // namespace zephyra

#include "resolve/video_walk.h"

#include <optional>

#include "resolve/ordered_walk.h"
#include "resolve/resolution.h"

namespace zephyra {

void resolve_videos_in_order(ResolverContext& context, const std::vector<std::string>& ids,
                             bool save_list, bool save_after_each) {
  const auto resolve = [&](std::size_t i) -> std::optional<Resolution> {
    try {
      return resolve_page(context, watch_address(context.site, ids[i]), false);
    } catch (...) {
      return std::nullopt;  // the address could not be built: this id yields nothing
    }
  };
  const auto apply = [&](const std::optional<Resolution>& resolution) {
    if (!resolution) return;
    apply_resolution(context, *resolution, save_list);
    if (!save_after_each || !context.save_download_list) return;
    try {
      context.save_download_list();
    } catch (...) {
      // The walk goes on with the next id whatever happened to this one.
    }
  };
  walk_in_order<std::optional<Resolution>>(ids.size(), context.in_flight.videos, context.stop,
                                           resolve, apply);
}

}  // namespace zephyra

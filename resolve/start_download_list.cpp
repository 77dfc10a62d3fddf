/*
 * Both functions hand the ids to the shared walk with list saving switched on; only the second
 * passes stream picks along.
 */
#include "resolve/resolver.h"
#include "resolve/video_walk.h"

namespace zephyra {

void start_download_list(ResolverContext& context, const std::vector<std::string>& ids) {
  resolve_videos_in_order(context, ids, true);
}

void start_chosen_download_list(ResolverContext& context, const std::vector<std::string>& ids,
                                const StreamPicks& picks) {
  resolve_videos_in_order(context, ids, true, picks);
}

}  // namespace zephyra

// The walk over a list of video ids that the pick thread and the restore thread share.
#pragma once

#include <string>
#include <vector>

#include "resolve/resolver.h"

namespace zephyra {

// Resolves the watch pages of `ids` (an http(s) address stands for itself, titled as the current
// candidates title it) with context.in_flight.videos at once and applies each
// resolution in the order of `ids`, so the table, the saved list and every outcome are those of
// resolving them one after another; with `save_after_each` the list is saved once after each
// id that got a resolution, whatever it resolved to, and never else. A raised context.stop
// abandons the ids not yet applied. Returns once no resolution it started runs any more. An id
// `picks` names is resolved with its chosen stream.
void resolve_videos_in_order(ResolverContext& context, const std::vector<std::string>& ids,
                             bool save_after_each, const StreamPicks& picks = {});

}  // namespace zephyra

/*
 * Restores the queue by passing the saved ids to the ordered walk.
 */
#include "resolve/restore.h"

#include "resolve/video_walk.h"

namespace zephyra {

void restore_thread(ResolverContext& context, std::vector<std::string> ids) {
  resolve_videos_in_order(context, ids, false);
}

}  // namespace zephyra

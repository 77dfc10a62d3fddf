#include "resolve/restore.h"

namespace zephyra {

void restore_thread(ResolverContext& context, std::vector<std::string> ids) {
  for (const std::string& id : ids) {
    try {
      dl_file(context, watch_address(context.site, id), false, false);
    } catch (...) {
      // Ends only this item.
    }
  }
}

}  // namespace zephyra

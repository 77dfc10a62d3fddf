#include "resolve/resolver.h"

namespace zephyra {

void start_download_list(ResolverContext& context, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    // The pick thread goes on with the next id whatever happened to this one.
    try {
      dl_file(context, watch_address(context.site, id), false, true);
      if (context.save_download_list) context.save_download_list();
    } catch (...) {
    }
  }
}

}  // namespace zephyra

/*
 * Builds the default download path from the user's folders, ending in a bare relative name if need
 * be.
 */
#include "manager/settings.h"

#include "platform/files/home_folder.h"
#include "platform/files/user_dirs.h"

namespace zephyra {

std::string default_download_dir() {
  if (std::optional<std::string> videos = user_dir("XDG_VIDEOS_DIR")) return *videos;
  std::string home = home_folder().value_or("").string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty()) return "Videos";
  // Only a home of "/" still ends in a slash here, giving "/Videos".
  if (home.back() != '/') home += '/';
  return home + "Videos";
}

}  // namespace zephyra

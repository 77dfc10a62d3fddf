#include "manager/settings.h"

#include "platform/home_folder.h"

namespace zephyra {

std::string default_download_dir() {
  std::string home = home_folder().value_or("").string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty()) return "MyVideo";
  if (home.back() != '/') home += '/';
  return home + "MyVideo";
}

}  // namespace zephyra

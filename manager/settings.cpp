#include "manager/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zephyra {
namespace {

std::string account_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return {};
  return found->pw_dir;
}

}  // namespace

std::string default_download_dir() {
  const char* env = std::getenv("HOME");
  std::string home = env != nullptr && *env != '\0' ? std::string(env) : account_home();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty()) return "MyVideo";
  if (home.back() != '/') home += '/';
  return home + "MyVideo";
}

}  // namespace zephyra

/*
 * Looks up the user's folders in the environment first; the configuration folder falls back to the
 * home folder, and that to the password database.
 */
#include "platform/files/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zephyra {

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // A service started without a login environment has no HOME; its account still has a folder.
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  // pw_dir points into buffer, so the path copies the text before buffer goes.
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> config_folder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
    return std::filesystem::path(config);
  if (auto home = home_folder()) return *home / ".config";
  return std::nullopt;
}

}  // namespace zephyra

#include "platform/files/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zephyra {

std::optional<std::filesystem::path> user_runtime_folder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  // The XDG rules ignore a relative path, as they do for the other XDG folders.
  if (folder == nullptr || *folder != '/') return std::nullopt;
  struct stat status {};
  if (::stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0700) return std::nullopt;
  return std::filesystem::path(folder);
}

}  // namespace zephyra

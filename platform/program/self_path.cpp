#include "platform/program/self_path.h"

#include <unistd.h>

#include <string_view>
#include <vector>

namespace zephyra {

std::string program_file_path() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  // Once a self-update has replaced the file, the link names the old one with this mark; the
  // program's name is still the one before it.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted) && ::access(path.c_str(), F_OK) != 0)
    path.resize(path.size() - kDeleted.size());
  return path;
}

std::string program_file_name() {
  std::string path = program_file_path();
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zephyra

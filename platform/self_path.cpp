/*
 * Reads the running program's path from Linux's /proc/self/exe link and cuts the file name from
 * it.
 */
#include "platform/self_path.h"

#include <unistd.h>

#include <vector>

namespace zephyra {

std::string program_file_path() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink truncates silently, so a full buffer counts as failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string program_file_name() {
  std::string path = program_file_path();
  auto slash = path.rfind('/');
  // The empty path of a failed lookup stays empty.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zephyra

/*
 * Builds numbered file names within the byte limit, and finds a name's number by building each
 * candidate again.
 */
#include "talvik_proc/free_name.h"

#include "text/utf8.h"

namespace zephyra {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

}  // namespace

std::string numbered_name(std::string_view title, std::string_view extension, int number) {
  const std::string suffix = number > 1 ? " (" + std::to_string(number) + ")" : "";
  // For number 2 and "mp4" this is 4 + 1 + 3 = 8 bytes, leaving 247 for the title.
  const std::size_t fixed = suffix.size() + 1 + extension.size();
  const std::size_t room = kMaxNameBytes > fixed ? kMaxNameBytes - fixed : 0;
  return std::string(utf8_cut_bytes(title, room)) + suffix + "." + std::string(extension);
}

int number_of_name(std::string_view name, std::string_view title, std::string_view extension) {
  // Comparing whole built names also matches titles that were cut.
  for (int n = 1; n <= kMaxNameNumber; ++n)
    if (numbered_name(title, extension, n) == name) return n;
  return 0;
}

}  // namespace zephyra

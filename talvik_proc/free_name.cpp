#include "talvik_proc/free_name.h"

namespace zephyra {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

// The longest prefix of at most `bytes` bytes that does not end inside a UTF-8 sequence.
std::string_view cut_at_character(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string numbered_name(std::string_view title, std::string_view extension, int number) {
  const std::string suffix = number > 1 ? " (" + std::to_string(number) + ")" : "";
  const std::size_t fixed = suffix.size() + 1 + extension.size();
  const std::size_t room = kMaxNameBytes > fixed ? kMaxNameBytes - fixed : 0;
  return std::string(cut_at_character(title, room)) + suffix + "." + std::string(extension);
}

int number_of_name(std::string_view name, std::string_view title, std::string_view extension) {
  for (int n = 1; n <= kMaxNameNumber; ++n)
    if (numbered_name(title, extension, n) == name) return n;
  return 0;
}

}  // namespace zephyra

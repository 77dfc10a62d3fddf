/*
 * Cuts a text into copied lines in one pass; once the line limit is reached, the rest of the text
 * is dropped.
 */
#include "text/lines.h"

#include <algorithm>

namespace zephyra {

std::vector<std::string> split_lines(std::string_view text, std::size_t max_lines) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < max_lines) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end;
    // CR is tried before LF, so CR LF is one break but LF CR is two: "a\n\rb" gives "a", "" and
    // "b".
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace zephyra

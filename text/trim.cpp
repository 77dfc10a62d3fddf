/*
 * Narrows a view without copying, so the text's bytes must outlive the result.
 */
#include "text/trim.h"

namespace zephyra {

std::string_view trim(std::string_view text, std::string_view padding) {
  const auto first = text.find_first_not_of(padding);
  // Empty or all padding; past this test the search for last can't fail.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(padding);
  return text.substr(first, last - first + 1);
}

}  // namespace zephyra

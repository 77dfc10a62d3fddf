/*
 * Applies the header's one-character folds to whole strings, in place or on a copy, and compares
 * two views by folding both sides as it goes, without building folded copies.
 */
#include "text/ascii.h"

#include <algorithm>

namespace zephyra {
void fold_lower(std::string& text) {
  for (char& c : text) c = ascii_lower(c);
}

void fold_upper(std::string& text) {
  for (char& c : text) c = ascii_upper(c);
}

std::string ascii_lowered(std::string_view text) {
  std::string result(text);
  fold_lower(result);
  return result;
}

bool iequals(std::string_view a, std::string_view b) {
  // With both ends given, a length difference counts as unequal, so "ab" against "ABC" is false.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_folded);
}

bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace zephyra

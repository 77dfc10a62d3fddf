// ASCII character classes and case folding. Only the 26 letters of each case fold, byte for byte,
// so a position found in a folded text cuts the original too; every other byte, UTF-8 included,
// stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || is_ascii_upper(c) || is_ascii_lower(c);
}

constexpr char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
// The same character but for the case of a letter; a predicate for std::search and the like.
constexpr bool same_folded(char a, char b) { return ascii_lower(a) == ascii_lower(b); }

// Folds the text in place.
void fold_lower(std::string& text);
void fold_upper(std::string& text);
std::string ascii_lowered(std::string_view text);

// Equal, or starting with `prefix`, when ASCII letters are compared without their case.
bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view text, std::string_view prefix);

}  // namespace zephyra

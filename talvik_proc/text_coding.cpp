#include "talvik_proc/text.h"

#include <array>

#include "text/ascii.h"

namespace zephyra {
namespace {

bool is_plain(char c) { return is_ascii_alnum(c) || c == '_'; }

}  // namespace

std::string percent_escape(unsigned char byte) {
  const char raw = static_cast<char>(byte);
  return '%' + to_hex(std::string_view(&raw, 1), HexCase::upper);
}

std::string url_encode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_plain(ch)) {
      result += ch;
    } else if (c == ' ') {
      result += '+';
    } else {
      result += percent_escape(c);
    }
  }
  return result;
}

std::string url_decode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '%') {
      // A cut-off escape at the very end is kept as written rather than read past the text.
      if (text.size() - i < 3) {
        result.append(text.substr(i));
        break;
      }
      result += static_cast<char>(hex_pair_value(text[i + 1], text[i + 2]));
      i += 3;
      continue;
    }
    result += c == '+' ? ' ' : c;
    ++i;
  }
  return result;
}

std::string strip_tags(std::string_view text) {
  std::string result;
  bool outside = true;
  for (const char c : text) {
    if (c == '<') outside = false;
    if (outside) result += c;
    // Switched on only after the copy, so a ">" closing a tag is dropped and a stray one is kept.
    if (c == '>') outside = true;
  }
  return result;
}

std::string safe_file_name(std::string_view text) {
  static constexpr std::array<std::string_view, 9> forbidden = {"\\", "/", "?", "*", ":",
                                                                ">",  "<", "\"", "|"};
  std::string result(text);
  for (const auto pattern : forbidden) replace_all(result, pattern, "", false);
  // A control byte in a name can rewrite the terminal that lists it, and a tab or line break
  // breaks scripts that read folder listings.
  for (char& c : result)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return result;
}

}  // namespace zephyra

/*
 * Copies text through while replacing the character references it recognises, in a single pass
 * from left to right. What a reference decodes to is never scanned again, so "&amp;lt;" becomes
 * "&lt;" and not "<".
 */
#include "resolve/html_entities.h"

#include <cstdint>

#include "text/ascii.h"
#include "text/hex.h"

namespace zephyra {
namespace {

constexpr struct {
  std::string_view name;
  std::string_view text;
} kNamed[] = {{"amp", "&"},  {"quot", "\""}, {"apos", "'"},
              {"lt", "<"},   {"gt", ">"},    {"nbsp", "\xC2\xA0"}};

// Writes one code point as one to four bytes: 0xE9 becomes C3 A9. It checks nothing itself;
// decode_one() has already ruled out surrogates and values above 0x10FFFF.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// True when `name` (what follows "&" up to ";") is a reference; its text is then appended.
bool decode_one(std::string_view name, std::string& out) {
  if (name.starts_with('#')) {
    name.remove_prefix(1);
    const bool hex = !name.empty() && (name[0] == 'x' || name[0] == 'X');
    if (hex) name.remove_prefix(1);
    // Eight digits at most keep the sum within uint32_t, even for FFFFFFFF in hex.
    if (name.empty() || name.size() > 8) return false;
    uint32_t code = 0;
    for (char c : name) {
      const int digit = hex ? hex_digit_value(c) : (is_ascii_digit(c) ? c - '0' : -1);
      if (digit < 0) return false;
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    // Zero, surrogates and values past the last code point are no characters, so the reference
    // stays as written.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    append_utf8(out, code);
    return true;
  }
  for (const auto& entity : kNamed) {
    // Names match in any case, so "&AMP;" decodes too.
    if (iequals(name, entity.name)) {
      out += entity.text;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string decode_html_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Only a short name can be a reference, so each "&" looks a few bytes ahead at most.
  constexpr std::size_t kLongestName = 10;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    // When no "&" is left, the count is larger than what remains and substr cuts it to the rest of
    // the text.
    out.append(text.substr(at, amp - at));
    if (amp == std::string_view::npos) break;
    // One byte more than the longest name, to leave room for the ";". "#x" with eight digits just
    // fits at 10.
    const std::size_t semicolon = text.substr(amp + 1, kLongestName + 1).find(';');
    if (semicolon != std::string_view::npos &&
        decode_one(text.substr(amp + 1, semicolon), out)) {
      // Steps over "&", the name and ";": for "&lt;" at 0, semicolon is 2 and reading goes on at
      // 4.
      at = amp + semicolon + 2;
    } else {
      out += '&';
      at = amp + 1;
    }
  }
  return out;
}

}  // namespace zephyra

/*
 * Walks the text once, copying printable ASCII and whole UTF-8 sequences and passing every other
 * byte to escape().
 */
#include "cli/terminal_text.h"

#include <cstdio>

#include "text/utf8.h"

namespace zephyra::cli {
namespace {

void escape(std::string& out, unsigned char byte) {
  // Four characters, as in \x1b, plus the terminating NUL.
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  out += text;
}

}  // namespace

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0x20 && lead < 0x7F) {
      out += text[at++];
      continue;
    }
    // Zero also stands for C0 controls and DEL, which are escaped singly like a malformed byte.
    const std::size_t length = lead >= 0x80 ? utf8_sequence_length(text, at) : 0;
    // Testing length first keeps at + 1 in bounds; C2 9B (U+009B) is escaped, C2 A0 passes.
    const bool c1_control = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (length == 0 || c1_control) {
      // A C1 control is escaped byte by byte, like any other unprintable byte.
      const std::size_t count = c1_control ? 2 : 1;
      for (std::size_t i = 0; i < count; ++i) escape(out, static_cast<unsigned char>(text[at + i]));
      at += count;
      continue;
    }
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace zephyra::cli

/*
 * Reads UTF-8 in two ways. Validation goes sequence by sequence, with utf8_sequence_length
 * deciding what is well formed. Counting and cutting only ask whether a byte continues a sequence,
 * so their results are exact for valid text, and broken text is not reported.
 */
#include "text/utf8.h"

namespace zephyra {
namespace {

// The top two bits are 10: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3 gives 0xC0.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at >= text.size()) return 0;
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 could only begin overlong forms, so they end in the last branch with stray
  // continuation bytes and F5 upwards.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Keeps the reads below inside the text when a sequence is cut off at its end; at is below the
  // size, so the subtraction can't wrap.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!is_continuation(byte(at + k))) return 0;
  return length;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {  // the common case, kept cheap on big pages
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if (!is_continuation(static_cast<unsigned char>(c))) ++count;
  return count;
}

std::string_view utf8_prefix(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
    // Tested only at a start byte, so the last character kept has all its bytes: one character of
    // C3 A9 61 cuts at i = 2.
    if (seen == characters) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::string_view utf8_cut_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[cut] is the first byte dropped; while it continues a sequence, the cut moves back. For 61
  // C3 A9 and 2 bytes, text[2] is A9, so the cut falls to 1.
  std::size_t cut = max_bytes;
  while (cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]))) --cut;
  return text.substr(0, cut);
}

}  // namespace zephyra

/*
 * Turns bytes into hex digits and back, with one digit reader behind both decoders. They differ on
 * bad input: from_hex gives up the whole text, while hex_pair_value returns 0, which a caller
 * can't tell from a real "00".
 */
#include "text/hex.h"

namespace zephyra {

std::string to_hex(std::string_view bytes, HexCase letters) {
  const char* digits = letters == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    // Unsigned first, since a negative char would shift to a negative index: 0xE9 picks digits 14
    // and 9, "e9".
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit_value(hex[i]);
    const int low = hex_digit_value(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "4F" gives 4 * 16 + 15 = 79, the byte 0x4F.
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

unsigned char hex_pair_value(char high, char low) {
  const int h = hex_digit_value(high);
  const int l = hex_digit_value(low);
  if (h < 0 || l < 0) return 0;
  return static_cast<unsigned char>(h * 16 + l);
}

}  // namespace zephyra

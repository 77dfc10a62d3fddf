// Hexadecimal digits of bytes, both ways.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zephyra {

enum class HexCase { lower, upper };

// Two digits a byte, high half first: keys and digests are written lower case, URL escapes upper.
std::string to_hex(std::string_view bytes, HexCase letters = HexCase::lower);

// The bytes of a hex text (digits of either case); nullopt on an odd length or a character that
// is no hex digit.
std::optional<std::string> from_hex(std::string_view hex);

// The value of one hex digit of either case; -1 for any other character, whatever the signedness
// of char.
int hex_digit_value(char c);

// The byte two digits spell; 0 when either is no hex digit (how a broken URL escape reads).
unsigned char hex_pair_value(char high, char low);

}  // namespace zephyra

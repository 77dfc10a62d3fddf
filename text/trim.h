// Cutting blanks off both ends of a text.
#pragma once

#include <string_view>

namespace zephyra {

// What headers and lines are padded with.
inline constexpr std::string_view kWhitespace = " \t\r\n";
// Spaces and tabs: the padding inside one header value.
inline constexpr std::string_view kBlanks = " \t";

// The text without the leading and trailing bytes found in `padding`; a view into the text.
std::string_view trim(std::string_view text, std::string_view padding = kWhitespace);

}  // namespace zephyra

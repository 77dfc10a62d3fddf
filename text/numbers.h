// The lenient number readers of settings, stored files and headers. Texts are byte strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zephyra {

// Leading digits (and a leading "-" when allowed) as a decimal number, low 32 bits kept;
// `default_value` when nothing is collected; nullopt (the caller's failure) for a lone "-" or a
// number outside the signed 64-bit range.
std::optional<int32_t> parse_int(std::string_view text, bool allow_minus, int32_t default_value);
// The same reader keeping all 64 bits, for sizes.
std::optional<int64_t> parse_int64(std::string_view text, bool allow_minus, int64_t default_value);

// A header's decimal number: leading blanks and a sign allowed, nothing after the digits.
std::optional<int64_t> parse_decimal(std::string_view text);

}  // namespace zephyra

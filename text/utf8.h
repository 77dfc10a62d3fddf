// UTF-8 checks and cuts. Page texts are kept as UTF-8 bytes; the few limits counted in characters
// count code points and never split a multi-byte sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace zephyra {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Bytes of the well-formed UTF-8 sequence that starts at `at`, 0 when none starts there (an
// ASCII byte is a sequence of 1).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// Number of characters: every byte that does not continue a sequence starts one.
std::size_t utf8_length(std::string_view text);

// The first `characters` characters of the text (all of it when it is shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t characters);

// The longest start of the text of at most `max_bytes` bytes that ends on a character boundary.
std::string_view utf8_cut_bytes(std::string_view text, std::size_t max_bytes);

}  // namespace zephyra

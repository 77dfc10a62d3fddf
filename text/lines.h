// The line splitter of stored texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra {

// The lines of a stored text (the sidecar, the stored queue), at most `max_lines` of them. A line
// ends at CR, LF or the pair CR LF; a break at the very end starts no further line.
std::vector<std::string> split_lines(std::string_view text,
                                     std::size_t max_lines = static_cast<std::size_t>(-1));

}  // namespace zephyra

// Which of two program versions is the newer one.
#pragma once

#include <string_view>

namespace zephyra {

// True when `published` is a later version than `current`. Both must be dotted numbers
// ("1.1.2.8": digits only, parts split by single dots); parts compare as numbers of any length,
// leading zeros ignored, and a missing part counts as 0 ("2" equals "2.0.0.0"). A text that is
// not a dotted number is never newer, nor is anything newer than one.
bool is_newer_version(std::string_view published, std::string_view current);

}  // namespace zephyra

// The browser way of naming a second download of the same name: "Title (2).mp4", "Title (3).mp4".
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

// The highest number tried; past it a title counts as taken.
inline constexpr int kMaxNameNumber = 999;

// "title.ext" for 1, "title (n).ext" above it. The title is cut at a character boundary so that
// the number never pushes the name past the file system's 255 bytes.
std::string numbered_name(std::string_view title, std::string_view extension, int number);

// The number n for which numbered_name(title, extension, n) is `name`; 0 when there is none.
int number_of_name(std::string_view name, std::string_view title, std::string_view extension);

}  // namespace zephyra

// How many videos of one listing page are listed. A page may link any number; the pick dialog
// and a walk of them stay within reach of a person.
#pragma once

#include <cstddef>
#include <string>

namespace zephyra {

inline constexpr std::size_t kMostListedVideos = 1001;

// What a resolution tells about the videos a listing left out: "N more videos beyond the first
// K left out"; empty when none was.
std::string left_out_videos_note(std::size_t left_out, std::size_t listed);

}  // namespace zephyra

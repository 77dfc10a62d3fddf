// The files of a stream of parts beside its output: "<file>.<track>.<index>.part" for each part
// whole on disk, that name with ".partial" while it arrives, and "<file>.<track>.track" for a
// track laid end to end for the join. Made from the output's own name, so two items of one
// folder (two qualities of a video share an id) never share one, and never equal to an output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zephyra {

std::string part_file_path(const std::string& path, int track, int64_t index);
std::string partial_file_path(const std::string& path, int track, int64_t index);
std::string track_file_path(const std::string& path, int track);

// True when `name` (a name in the output's folder) is one of the names above for the output
// named `base`, as this program writes them.
bool is_part_file_name(std::string_view base, std::string_view name);

}  // namespace zephyra

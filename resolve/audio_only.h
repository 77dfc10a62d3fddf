// Audio only for a video that is one file (another site's, or a stream of the site's): a plan of
// one whole part whose audio the parts engine keeps, and the container that audio goes into.
#pragma once

#include <string>
#include <string_view>

#include "talvik_proc/part_plan.h"

namespace zephyra {

// One muxed track of one whole part at `url`, audio only, titled.
PartPlan whole_file_audio_plan(const std::string& url, const std::string& title);

// The extension of the file that keeps the audio of a file of this type and extension: the
// codecs the type names (`codecs="..."`), else those its extension suggests, through
// media::container_for; Matroska where neither tells.
std::string audio_only_extension(std::string_view content_type, std::string_view extension);

}  // namespace zephyra

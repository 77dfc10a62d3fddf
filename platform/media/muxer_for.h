// Which of FFmpeg's muxers writes a file of an extension we make.
#pragma once

#include <string>

namespace zephyra::media {

// "mp4", "ipod" (m4a), "webm", "matroska" (mkv, mka), "opus", "ogg"; nullptr for any other
// extension (compared without regard to case).
const char* muxer_for(const std::string& extension);

// The extension of a path's last component, without its dot; empty when it has none.
std::string extension_of(const std::string& path);

}  // namespace zephyra::media

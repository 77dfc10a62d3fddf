// One local media file opened for the join: only as a container of packets we know, never as a
// playlist or anything that names other files or addresses.
#pragma once

#include <string>

#include "platform/media/av_handles.h"

namespace zephyra::media {

struct OpenedInput {
  InputContext context;  // null when the file can't be read
  std::string reason;    // why not, naming the file
};

// Reads the file's header and enough of its packets to know its streams (a bounded probe).
// `interrupt` ends a slow opening when its callback says so.
OpenedInput open_input(const std::string& path, const AVIOInterruptCB& interrupt);

// The last component of a path, for reasons.
std::string file_name_of(const std::string& path);

// FFmpeg's words for an error code.
std::string av_error_text(int code);

}  // namespace zephyra::media

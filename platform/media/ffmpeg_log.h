// FFmpeg's own messages go to the program's log, never to standard error.
#pragma once

namespace zephyra::media {

// Installs the route once per process; every later call does nothing. Warnings and errors are
// kept (at debug: what matters reaches the user as a join's reason), chatter is dropped.
void route_ffmpeg_log();

}  // namespace zephyra::media

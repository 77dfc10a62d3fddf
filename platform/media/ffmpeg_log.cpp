// av_log's callback is process-wide and called from any thread that runs FFmpeg.
#include "platform/media/ffmpeg_log.h"

#include <cstdarg>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/log/log.h"

namespace zephyra::media {
namespace {

void to_our_log(void* object, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_WARNING) return;
  char line[1024];
  // Each line is whole here: the prefix state FFmpeg threads through is per call.
  int print_prefix = 1;
  va_list copy;
  va_copy(copy, arguments);
  const int length = av_log_format_line2(object, level, format, copy, line, sizeof line, &print_prefix);
  va_end(copy);
  if (length <= 0) return;
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) log::debug("ffmpeg", text);
}

}  // namespace

void route_ffmpeg_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(&to_our_log);
  });
}

}  // namespace zephyra::media

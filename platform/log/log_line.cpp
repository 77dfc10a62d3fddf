/*
 * Builds the line front to back in one string: the time, the padded level name, then the caller's
 * two texts, each filtered byte by byte. The newline goes on last, past the filter, so it
 * survives.
 */
#include "platform/log/log_line.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zephyra::log {
namespace {

void append_clean(std::string& line, std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass as below 0x20, blanking
    // UTF-8 text.
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
}

std::string utc_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis));
  return text;
}

}  // namespace

std::string format_line(Level level, std::string_view where, std::string_view what) {
  std::string line = utc_now();
  std::string name = level_name(level);
  // A name longer than five characters would be cut.
  name.resize(5, ' ');  // the texts line up
  line += " " + name + " ";
  append_clean(line, where);
  line += ": ";
  append_clean(line, what);
  line += '\n';
  return line;
}

}  // namespace zephyra::log

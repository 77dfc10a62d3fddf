// The stored queue: any dllist text cut into lines, the ids kept by the restore's rule.
#include <string>

#include "fuzz_input.h"
#include "resolve/resolver.h"
#include "talvik_proc/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto lines = zephyra::split_lines(text);
  std::size_t bytes = 0;
  for (const std::string& line : lines) {
    require(line.find_first_of("\r\n") == std::string::npos, "a line holds no break");
    bytes += line.size();
    (void)zephyra::is_safe_video_id(line);
  }
  require(bytes <= text.size() && lines.size() <= text.size() + 1, "lines are cut from the text");
  return 0;
}

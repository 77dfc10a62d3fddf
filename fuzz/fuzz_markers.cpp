// The marker matcher on any text and markers: find_between with and without a position,
// find_between_last and replace_all. The results must be cut from the text, and a position must
// move forwards.
#include <string>

#include "fuzz_input.h"
#include "talvik_proc/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  FuzzedDataProvider input(data, size);
  const bool restart_start = input.ConsumeBool();
  const bool restart_end = input.ConsumeBool();
  const bool case_sensitive = input.ConsumeBool();
  const bool ignore_case = input.ConsumeBool();
  const std::string start = input.ConsumeRandomLengthString(24);
  const std::string end = input.ConsumeRandomLengthString(24);
  const std::string replacement = input.ConsumeRandomLengthString(24);
  const std::string text = input.ConsumeRemainingBytesAsString();
  // Longer than the text, so no cut of it can equal this default.
  const std::string missing = text + "\x01";

  const std::string found =
      zephyra::find_between(text, start, restart_start, end, restart_end, case_sensitive, missing);
  require(found == missing || text.find(found) != std::string::npos, "find_between cuts the text");

  int64_t position = 1;
  for (int walked = 0; walked < 64; ++walked) {
    const int64_t before = position;
    if (zephyra::find_between(text, start, restart_start, end, restart_end, case_sensitive, missing,
                              &position) == missing) {
      require(position == before, "a failed search leaves the position");
      break;
    }
    require(position >= 1 && position <= static_cast<int64_t>(text.size()) + 1, "the position stays in the text");
    if (start.empty()) break;  // an empty start marker never moves on
    require(position > before || before == 1, "the position moves forwards");
  }

  const std::string last =
      zephyra::find_between_last(text, start, restart_start, end, restart_end, case_sensitive, missing);
  require(last == missing || text.find(last) != std::string::npos, "find_between_last cuts the text");

  const std::size_t at = zephyra::marker_end(text, start, restart_start, case_sensitive, 0);
  require(at == std::string::npos || at <= text.size(), "marker_end stays in the text");

  std::string replaced = text;
  zephyra::replace_all(replaced, start, replacement, ignore_case);
  if (start.empty()) require(replaced == text, "an empty pattern changes nothing");
  if (replacement.size() <= start.size()) require(replaced.size() <= text.size(), "shorter replacements shrink");
  std::string reversed = text;
  zephyra::reverse_string(reversed);
  zephyra::reverse_string(reversed);
  require(reversed == text, "reversing twice gives the text");
  return 0;
}

// DASH manifests.
#include <string>

#include "fuzz_input.h"
#include "plan_promises.h"

// Turns one input into a media choice and a manifest text, then holds what read_dash returns to
// require_plan's checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zephyra::MediaChoice choice = zephyra::fuzz::choice_from_first_byte(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  zephyra::fuzz::require_plan(
      zephyra::read_dash("https://fuzz.example/show/manifest.mpd", text, choice));
  return 0;
}

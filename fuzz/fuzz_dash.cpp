// DASH manifests.
#include <string>

#include "fuzz_input.h"
#include "plan_promises.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses, so the seeds' texts start where the readers look.
  zephyra::MediaChoice choice;
  if (size > 0) {
    choice.quality = data[0] % 4;
    choice.audio_only = (data[0] & 4) != 0;
    ++data;
    --size;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  zephyra::fuzz::require_plan(
      zephyra::read_dash("https://fuzz.example/show/manifest.mpd", text, choice));
  return 0;
}

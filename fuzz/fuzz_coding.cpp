// The coding helpers on any bytes: URL coding both ways, tag stripping, file-name cleaning and
// the number readers.
#include <string>

#include "fuzz_input.h"
#include "talvik_proc/text.h"

// The flag and both defaults are taken from the end of the input, so the text is its leading
// bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  FuzzedDataProvider input(data, size);
  const bool allow_minus = input.ConsumeBool();
  const int32_t default32 = input.ConsumeIntegral<int32_t>();
  const int64_t default64 = input.ConsumeIntegral<int64_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string encoded = zephyra::url_encode(text);
  require(zephyra::url_decode(encoded) == text, "url_decode undoes url_encode");
  // The raw text is decoded here too, so broken escapes reach the decoder; a valid one such as %41
  // turns three bytes into one.
  const std::string decoded = zephyra::url_decode(text);
  require(decoded.size() <= text.size(), "decoding never lengthens a text");

  const std::string stripped = zephyra::strip_tags(text);
  require(stripped.size() <= text.size() && stripped.find('<') == std::string::npos,
          "strip_tags leaves no tag opener");
  const std::string name = zephyra::safe_file_name(text);
  require(name.find_first_of("\\/?*:<>\"|") == std::string::npos, "safe_file_name drops forbidden characters");

  const auto small = zephyra::parse_int(text, allow_minus, default32);
  const auto large = zephyra::parse_int64(text, allow_minus, default64);
  // A result equal to default64 can't be told from the fallback, so it is skipped. Only the
  // presence of the 32-bit result is checked, not its value, because a number such as 5000000000
  // doesn't fit there.
  if (large && *large != default64) require(small.has_value(), "both readers accept the same numbers");
  (void)zephyra::parse_decimal(text);
  return 0;
}

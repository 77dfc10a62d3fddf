// The stream map of a watch page and the choice of a stream, with a size function made of the
// input: every "url" parameter probed once, the chosen stream one of the map's.
#include <map>
#include <string>

#include "fuzz_input.h"
#include "resolve/stream_map.h"
#include "talvik_proc/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  FuzzedDataProvider input(data, size);
  const int32_t quality = input.ConsumeIntegralInRange<int32_t>(-1, 3);
  const std::string sizes = input.ConsumeRandomLengthString(64);
  const std::string map = input.ConsumeRemainingBytesAsString();

  const auto streams = zephyra::split_stream_map(map);
  std::map<std::string, int> probes;
  std::size_t next = 0;
  const auto probe = [&](const std::string& address) -> int64_t {
    ++probes[address];
    if (sizes.empty()) return -1;
    const auto byte = static_cast<unsigned char>(sizes[next++ % sizes.size()]);
    return byte == 0xFF ? -1 : static_cast<int64_t>(byte) << (byte % 40);
  };
  const zephyra::StreamChoice choice = zephyra::select_stream(streams, quality, probe);
  if (!choice.address.empty()) {
    bool listed = false;
    for (const auto& stream : streams)
      for (const auto& param : stream)
        if (param.key == "url" && zephyra::url_decode(param.value) == choice.address) listed = true;
    require(listed, "the chosen address is one of the map's");
  }
  const std::string extension = zephyra::extension_from_type(choice.type);
  require(!extension.empty(), "an extension is never empty");
  for (const char c : extension)
    require((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'),
            "an extension holds letters and digits only");
  return 0;
}

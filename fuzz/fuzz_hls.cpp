// HLS playlists: the text read (last in the input), and the variant and audio playlists it
// names answered from the same input (first, each ended by a backslash and a newline).
#include <string>

#include "fuzz_input.h"
#include "plan_promises.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  const zephyra::MediaChoice choice = zephyra::fuzz::choice_from_first_byte(data, size);
  FuzzedDataProvider input(data, size);
  const std::string first = input.ConsumeRandomLengthString(8192);
  const std::string second = input.ConsumeRandomLengthString(8192);
  const std::string text = input.ConsumeRemainingBytesAsString();
  int fetches = 0;
  const zephyra::PageFetch fetch = [&](const std::string& url) {
    require(zephyra::is_web_address(url), "only web addresses are fetched");
    zephyra::FetchedText fetched;
    fetched.http_status = 200;
    fetched.content = fetches++ == 0 ? first : second;
    return fetched;
  };
  const zephyra::PlanRead read =
      zephyra::read_hls("https://fuzz.example/a/master.m3u8", text, choice, fetch);
  zephyra::fuzz::require_plan(read);
  require(fetches <= zephyra::kMaxPlaylistFetches, "a master playlist costs a few fetches");
  return 0;
}

// The videos of any page.
#include <set>
#include <string>

#include "fuzz_input.h"
#include "resolve/media_sources.h"
#include "resolve/page_title.h"
#include "resolve/url_join.h"
#include "text/utf8.h"

// Scans the input as a page under a fixed address, then checks the list's length, the left-out
// count and each video's address and title.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  // The first byte is the cap, so the seeds' pages start where the scanner looks.
  const std::size_t most = size > 0 ? data[0] % 51 : 0;
  // An empty input has no cap byte to skip, and size - 1 would wrap around.
  const std::string page = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                                    : std::string();
  std::size_t left_out = 0;
  const std::vector<zephyra::PageVideo> videos =
      zephyra::scan_page_videos("https://fuzz.example/dir/page.html", page, most, &left_out);
  require(videos.size() <= most, "at most so many videos");
  // With a cap of 3, two videos and one left out would fail here.
  require(left_out == 0 || videos.size() == most, "only the videos beyond the cap are left out");
  std::set<std::string> seen;
  for (const zephyra::PageVideo& video : videos) {
    require(zephyra::is_web_address(video.url), "a video's address is http(s)");
    // The insert reports false for an address already in the set.
    require(seen.insert(video.url).second, "each address once");
    require(zephyra::utf8_length(video.title) <= zephyra::kMaxTitleCharacters,
            "a title keeps its limit");
  }
  return 0;
}

// The videos the demo site offers: a watch page per video, each with a few streams of generated
// bytes in different qualities and sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephyra::demo {

struct DemoStream {
  std::string quality;  // "large", "medium" or "small"
  std::string type;     // media type with codecs, as the page names it before percent-encoding
  int64_t size = 0;
  uint32_t seed = 1;    // of stream_bytes()
  std::string file;     // not empty: the bytes are this media file's (`size` is its size), not the seed's
};

struct DemoVideo {
  std::string id;     // letters, digits, "-" and "_"
  std::string title;  // UTF-8, unescaped
  std::vector<DemoStream> streams;  // in the order of the page's stream map
};

// Six videos of 300 KB to 4 MB per stream. Every video has exactly one "medium" stream and
// streams of distinct sizes; the titles hold an ampersand, quotes, an apostrophe and letters
// outside ASCII, which the pages must escape.
std::vector<DemoVideo> default_catalog();

}  // namespace zephyra::demo

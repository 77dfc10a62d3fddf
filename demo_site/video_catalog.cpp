/*
 * Holds the fixed table of demo videos from which the watch pages, listings and generated streams
 * are built.
 */
#include "demo_site/video_catalog.h"

namespace zephyra::demo {
namespace {

// The codec lists hold commas, blanks and quotes, so a type must be percent-encoded before it
// enters a stream map, where a comma separates streams.
constexpr const char* kWebm = R"(video/webm; codecs="vp8.0, vorbis")";
constexpr const char* kMp4 = R"(video/mp4; codecs="avc1.42001E, mp4a.40.2")";
constexpr const char* kFlv = "video/x-flv";
constexpr const char* kThreeGpp = R"(video/3gpp; codecs="mp4v.20.3, mp4a.40.2")";

}  // namespace

// Sizes are odd on purpose: they cross generation blocks and buffer sizes at no round number.
std::vector<DemoVideo> default_catalog() {
  // Stream order matters: the index is part of the stream's path, and the first, largest, smallest
  // and last medium streams get their url written early. Only the third streams of "aZ3-kL9_qW0"
  // and "tY5-uI3oPas" are none of these, so they alone show the url-last order.
  return {
      {"Hn7xT2pQe4M",
       "Harbour Lights & Fog Horns",
       {{"large", kWebm, 3'912'337, 101}, {"medium", kMp4, 1'604'221, 102}, {"small", kFlv, 612'345, 103}}},
      {"aZ3-kL9_qW0",
       "Café Terrace at Night, Painted in 10 Minutes",
       {{"large", kMp4, 2'750'019, 201},
        {"medium", kMp4, 1'210'077, 202},
        {"small", kThreeGpp, 733'901, 203},
        {"small", kFlv, 318'463, 204}}},
      {"k-2Vb8_LmRw",
       R"(The "Quiet" Valley: A Walk Above Tromsø)",
       {{"medium", kMp4, 987'655, 301}, {"small", kFlv, 402'113, 302}}},
      {"P0oWq9zX_cE",
       "Grandma's Kitchen & Garden: Über-Easy Plum Cake",
       {{"large", kWebm, 3'305'561, 401}, {"medium", kWebm, 1'877'003, 402}, {"small", kThreeGpp, 520'991, 403}}},
      {"tY5-uI3oPas",
       "Kiwi Birds at Dusk",
       {{"large", kMp4, 4'012'811, 501},
        {"small", kFlv, 301'777, 502},
        {"small", kThreeGpp, 855'209, 503},
        {"medium", kMp4, 2'101'049, 504}}},
      {"Bq8nM1vC-Xz",
       "Łódź Tram Ride, Front Window",
       {{"large", kWebm, 1'450'337, 601}, {"medium", kFlv, 699'841, 602}}},
  };
}

}  // namespace zephyra::demo

// The stream map of a watch page: its streams, the choice of one by the quality setting, and the
// file extension its media type gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra {

struct StreamParam {
  std::string key;    // text before the first "="; empty without "="
  std::string value;  // still percent-encoded
};
using StreamParams = std::vector<StreamParam>;

// The map's text (between its marker and the next double quote) cut into streams at "," and each
// stream into parameters at the page's escaped ampersand "\u0026".
std::vector<StreamParams> split_stream_map(std::string_view map);

struct StreamChoice {
  std::string address;  // decoded; empty when nothing was taken
  std::string type;     // decoded media type, e.g. "video/webm; codecs=..."
  std::string quality;  // decoded quality word of the chosen stream ("large", "medium"...)
  int64_t size = 0;     // the probed size of the chosen stream
};

// quality: 0 the largest, 1 the last "medium" stream, 2 the smallest, anything else the first.
// `probe` learns a stream's size (-1 when it can't); every "url" parameter is probed once, in map
// order.
StreamChoice select_stream(const std::vector<StreamParams>& streams, int32_t quality,
                           const std::function<int64_t(const std::string&)>& probe);

// "video/x-flv; codecs=..." gives "flv", "video/mp4" "mp4". Only ASCII letters and digits are
// kept, since the extension ends up in a file name; an empty result gives "avi".
std::string extension_from_type(std::string_view type);

}  // namespace zephyra

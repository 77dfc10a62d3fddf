// Which of a stream's offers the written quality picks, and what each RFC 6381 codec word holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resolve/media_sources.h"

namespace zephyra {

// The index into `bandwidths` of the offer the quality picks: the highest for large, the lowest
// for small, the middle of them sorted for medium; ties keep the first listed. `bandwidths` is
// not empty.
std::size_t choose_by_bandwidth(const std::vector<int64_t>& bandwidths, int32_t quality);

// A CODECS list split by what each word carries; words neither audio nor video are dropped.
struct CodecSplit {
  std::string video;  // "avc1.4d401f"
  std::string audio;  // "mp4a.40.2"
};
CodecSplit split_codecs(std::string_view codecs);

}  // namespace zephyra

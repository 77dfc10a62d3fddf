/*
 * Picks one of several streams by bandwidth and sorts a codec list into audio and video.
 */
#include "resolve/media_choice.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra {
namespace {

constexpr std::string_view kAudioWords[] = {"mp4a", "ac-3", "ec-3", "ac-4", "opus", "flac",
                                            "vorbis", "mp3", "alac", "dtsc", "dtse", "dtsh",
                                            "dtsl", "mha1", "mhm1"};
constexpr std::string_view kVideoWords[] = {"avc1", "avc2", "avc3", "avc4", "hvc1", "hev1",
                                            "vp08", "vp8", "vp09", "vp9", "av01", "dvh1", "dvhe",
                                            "dva1", "dvav", "theora", "mp4v", "vvc1", "vvi1"};

bool is_in(std::string_view word, std::span<const std::string_view> words) {
  // Compares only what stands before the first dot, in lower case: "mp4a.40.2" is looked up as
  // "mp4a".
  const std::string head = ascii_lowered(word.substr(0, word.find('.')));
  return std::find(words.begin(), words.end(), head) != words.end();
}

void append_word(std::string& list, std::string_view word) {
  if (!list.empty()) list += ',';
  list += word;
}

}  // namespace

// Returns an index into `bandwidths`, which must not be empty, since the order's front and back
// are read. Quality 2 takes the lowest, 1 the middle and any other value the highest.
std::size_t choose_by_bandwidth(const std::vector<int64_t>& bandwidths, int32_t quality) {
  std::vector<std::size_t> order(bandwidths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so equal bandwidths keep their listed order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bandwidths[a] > bandwidths[b]; });
  if (quality == 2) {
    // The first listed of the lowest.
    std::size_t lowest = order.back();
    for (std::size_t index : order)
      if (bandwidths[index] == bandwidths[lowest]) return index;
    return lowest;
  }
  // With an even count this is the lower of the two middle ones.
  if (quality == 1) return order[order.size() / 2];
  return order.front();
}

CodecSplit split_codecs(std::string_view codecs) {
  CodecSplit split;
  while (!codecs.empty()) {
    const std::size_t comma = codecs.find(',');
    const std::string_view word = trim(codecs.substr(0, comma));
    codecs.remove_prefix(comma == std::string_view::npos ? codecs.size() : comma + 1);
    if (word.empty()) continue;
    // Words are kept whole, and one found in neither table is dropped.
    if (is_in(word, kAudioWords)) append_word(split.audio, word);
    else if (is_in(word, kVideoWords)) append_word(split.video, word);
  }
  return split;
}

}  // namespace zephyra

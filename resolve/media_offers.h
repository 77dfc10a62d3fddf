// The streams an HLS master playlist or a DASH manifest offers, listed for a person to choose
// one: MediaChoice::offer is an index into these lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephyra {

struct MediaOffer {
  int64_t bandwidth = 0;   // bits per second; 0 unknown
  std::string resolution;  // "1280x720"; empty unknown
  std::string codecs;      // as written
  bool audio_alone = false;
};

// A master playlist's variants in its order (a media playlist: itself, one offer); empty with
// `reason` when the text is no playlist.
std::vector<MediaOffer> hls_offers(const std::string& address, const std::string& text,
                                   std::string& reason);
// A manifest's video representations of its first period, in its order (a manifest without video:
// its audio representations).
std::vector<MediaOffer> dash_offers(const std::string& address, const std::string& text,
                                    std::string& reason);

}  // namespace zephyra

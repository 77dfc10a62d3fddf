// One HLS playlist's text read into what it lists (RFC 8216): a master playlist's variants and
// audio renditions, or a media playlist's segments as one track. Every address is made absolute
// against the playlist's own; nothing is fetched here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "talvik_proc/part_plan.h"

namespace zephyra {

struct HlsVariant {
  std::string url;
  int64_t bandwidth = 0;
  std::string codecs;       // CODECS, as written
  std::string resolution;   // RESOLUTION, "1280x720"
  std::string audio_group;  // AUDIO
};

struct HlsRendition {
  std::string group;  // GROUP-ID
  std::string url;    // empty: the audio is carried in the variants
  bool is_default = false;
};

struct HlsPlaylist {
  bool is_master = false;
  // A master playlist.
  std::vector<HlsVariant> variants;
  std::vector<HlsRendition> audio;
  // A media playlist: its segments (and init) as a track of role muxed, no codecs.
  MediaTrack track;
  bool ended = false;  // EXT-X-ENDLIST: nothing more will be added
  double target_seconds = 0;
  std::string reason;  // why the text can't be used; the rest is then empty
};

HlsPlaylist parse_hls_playlist(std::string_view address, std::string_view text);

}  // namespace zephyra

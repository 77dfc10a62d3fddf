// A stream that reaches us in parts (an HLS playlist, a DASH manifest): what to fetch, in order,
// for each track, and how to make one file of it. Made by the resolver from the playlist or
// manifest it read; fixed once the item is shared. A direct file has no plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zephyra {

// One request of a track: a whole resource, or a byte range of it.
struct MediaPart {
  std::string url;       // absolute http(s) address
  int64_t offset = -1;   // first byte of a range; -1: the whole resource
  int64_t length = -1;   // bytes of the range; -1 with offset -1
  // AES-128-CBC (HLS's METHOD=AES-128): the key's address; empty when the part is in the clear.
  std::string key_url;
  // The 16 bytes of the IV; empty: the part's media sequence number, big-endian, as HLS says.
  std::string iv;
  int64_t sequence = 0;  // media sequence number (HLS) or segment number (DASH)
  bool operator==(const MediaPart&) const = default;
};

enum class TrackRole { muxed, video, audio };

struct MediaTrack {
  TrackRole role = TrackRole::muxed;
  // Written before the parts (HLS EXT-X-MAP, DASH Initialization, fMP4's moov); none for MPEG-TS.
  std::optional<MediaPart> init;
  std::vector<MediaPart> parts;
  std::string codecs;  // as declared (RFC 6381 words, "avc1.4d401f,mp4a.40.2"); empty: unknown
  bool operator==(const MediaTrack&) const = default;
};

struct PartPlan {
  std::vector<MediaTrack> tracks;  // one (muxed or video) or two (video, then audio)
  // A live playlist (no end marker): read again at `playlist_url` until stopped; every stop
  // leaves a playable file of what was recorded.
  bool live = false;
  std::string playlist_url;
  double target_seconds = 0;  // the playlist's target duration, for the live reloads
  bool audio_only = false;    // only the audio is kept in the joined file
  std::string title;          // written as the joined file's title tag
  bool operator==(const PartPlan&) const = default;
};

// A live playlist read again: the parts it lists now (of its one track), and whether it has
// ended (HLS's EXT-X-ENDLIST), its parts then the last.
struct LiveReading {
  std::vector<MediaPart> parts;
  bool ended = false;
};

// How many parts a plan holds in all, its inits counted.
inline int64_t part_count(const PartPlan& plan) {
  int64_t count = 0;
  for (const MediaTrack& track : plan.tracks)
    count += static_cast<int64_t>(track.parts.size()) + (track.init ? 1 : 0);
  return count;
}

}  // namespace zephyra

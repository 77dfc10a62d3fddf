// What every plan a reader of other sites gives holds, whatever text it read.
#pragma once

#include "fuzz_input.h"
#include "resolve/media_sources.h"
#include "resolve/source_bounds.h"
#include "resolve/url_join.h"

namespace zephyra::fuzz {

// The first byte of the input chooses, so the seeds' texts start where the readers look.
inline MediaChoice choice_from_first_byte(const uint8_t*& data, size_t& size) {
  MediaChoice choice;
  if (size > 0) {
    choice.quality = data[0] % 4;
    choice.audio_only = (data[0] & 4) != 0;
    ++data;
    --size;
  }
  return choice;
}

inline void require_part(const MediaPart& part) {
  require(is_web_address(part.url), "a part's address is http(s)");
  require((part.offset == -1 && part.length == -1) || (part.offset >= 0 && part.length > 0),
          "a part is whole or a range of positive length");
  require(part.length < 0 || part.offset <= INT64_MAX - part.length, "a range ends within 64 bits");
  require(part.key_url.empty() || is_web_address(part.key_url), "a key's address is http(s)");
  require(part.iv.empty() || part.iv.size() == 16, "an IV is 16 bytes");
}

inline void require_plan(const PlanRead& read) {
  require(read.plan.has_value() == read.reason.empty(), "a plan or its reason, not both");
  if (!read.plan) return;
  const PartPlan& plan = *read.plan;
  require(!plan.tracks.empty() && plan.tracks.size() <= 2, "one track or two");
  for (const MediaTrack& track : plan.tracks) {
    require(static_cast<int64_t>(track.parts.size()) <= kMaxTrackParts, "a track keeps its bound");
    if (track.init) require_part(*track.init);
    for (const MediaPart& part : track.parts) require_part(part);
  }
  require(!plan.live || is_web_address(plan.playlist_url), "a live plan reloads from the web");
}

}  // namespace zephyra::fuzz

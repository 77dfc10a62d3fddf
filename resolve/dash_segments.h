// The parts of one DASH Representation: its SegmentTemplate (with or without a SegmentTimeline),
// SegmentList, SegmentBase or plain BaseURL, the most specific level's element winning.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "talvik_proc/part_plan.h"

namespace zephyra {

struct DashLevels {
  // Period, AdaptationSet, Representation: the least specific first.
  std::vector<const xmlNode*> nodes;
  std::string base_url;            // every level's BaseURL applied
  std::string representation_id;
  int64_t bandwidth = 0;
  double period_seconds = -1;      // -1: unknown
};

// The track's parts and init (role and codecs left to the caller), or why there are none.
struct DashTrackRead {
  MediaTrack track;
  std::string reason;
};
DashTrackRead read_dash_segments(const DashLevels& levels);

}  // namespace zephyra

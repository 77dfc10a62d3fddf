// The plan's requests as the run fetches them, and what a part's failure means for the item.
#pragma once

#include <cstdint>
#include <vector>

#include "talvik_proc/failure.h"
#include "talvik_proc/part_plan.h"
#include "talvik_proc/status.h"

namespace zephyra::parts {

// One request of the plan: its track, its place in the track (the init first), and its number
// among all the plan's requests, counted from 1 as the failure names it.
struct Piece {
  int track = 0;
  int64_t index = 0;
  int64_t number = 0;
  MediaPart part;
};

std::vector<Piece> pieces_of(const PartPlan& plan);

// A part's trouble that another try can't mend: the disk's, or a key that doesn't fit.
bool final_for_part(const Failure& failure);

// The item's end for a part's failure: cut short, or refused before its bytes.
Status status_for(const Failure& failure);

}  // namespace zephyra::parts

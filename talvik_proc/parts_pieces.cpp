/*
 * Flattens a plan's tracks into one list of requests, and sorts a part's failure two ways: whether
 * another try is pointless, and which status the item ends with.
 */
#include "talvik_proc/parts_pieces.h"

namespace zephyra::parts {

std::vector<Piece> pieces_of(const PartPlan& plan) {
  std::vector<Piece> pieces;
  for (std::size_t t = 0; t < plan.tracks.size(); ++t) {
    const MediaTrack& track = plan.tracks[t];
    int64_t index = 0;
    const auto add = [&](const MediaPart& part) {
      // The number comes from the list's size before the push, so it runs on across tracks while
      // index restarts: after an init and two parts in track 0, track 1 begins with index 0,
      // number 4.
      pieces.push_back({static_cast<int>(t), index++, static_cast<int64_t>(pieces.size()) + 1, part});
    };
    if (track.init) add(*track.init);
    for (const MediaPart& part : track.parts) add(part);
  }
  return pieces;
}

bool final_for_part(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::disk_full:
    case FailureKind::file_error:
    case FailureKind::file_in_use:
    case FailureKind::transport:
    case FailureKind::system_error:
      return true;
    default:
      return false;
  }
}

// transport and file_in_use are final above, yet end as open_failed here.
Status status_for(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::cut_short:
    case FailureKind::too_long:
    case FailureKind::disk_full:
    case FailureKind::file_error:
    case FailureKind::system_error:
      return Status::incomplete;
    default:
      return Status::open_failed;
  }
}

}  // namespace zephyra::parts

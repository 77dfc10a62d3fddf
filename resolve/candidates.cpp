/*
 * Keeps one scan result behind a mutex; taking it lowers the flag but leaves the list readable.
 */
#include "resolve/candidates.h"

namespace zephyra {

void Candidates::publish(CandidateList list) {
  if (marker_ && !list.ids.empty()) {
    list.downloaded = marker_(list.ids);
    // Keeps the marks parallel to ids whatever length the marker returns: 2 marks for 3 ids gain a
    // false.
    list.downloaded.resize(list.ids.size(), false);
  }
  std::lock_guard lock(mutex_);
  // Must be read before the move below takes the ids away.
  const bool found = !list.ids.empty();
  list_ = std::move(list);
  if (found) pick_pending_ = true;
}

std::optional<CandidateList> Candidates::take_pending() {
  std::lock_guard lock(mutex_);
  if (!pick_pending_) return std::nullopt;
  pick_pending_ = false;
  return list_;
}

CandidateList Candidates::current() const {
  std::lock_guard lock(mutex_);
  return list_;
}

bool Candidates::pick_pending() const {
  std::lock_guard lock(mutex_);
  return pick_pending_;
}

}  // namespace zephyra

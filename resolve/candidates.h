// What the last listing scan found, waiting for the pick dialog. One lock guards all three
// fields, so a scan publishes and the tick takes them in one step each.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zephyra {

struct CandidateList {
  std::vector<std::string> ids;
  std::vector<std::string> titles;  // parallel to ids
  // Parallel to ids once marked: true for a video the history holds. Empty when nothing marked.
  std::vector<bool> downloaded;
};

class Candidates {
 public:
  // Tells, for each id, whether the video was downloaded before (history::contains).
  using Marker = std::function<std::vector<bool>(const std::vector<std::string>& ids)>;
  // Set by the front end before any resolution starts: publish reads it without a lock.
  void set_marker(Marker marker) { marker_ = std::move(marker); }

  // Replaces both lists, also with empty ones, and raises pick_pending when ids is not empty.
  // The marker, when set, marks the list first, outside the lock (it reads the store).
  void publish(CandidateList list);
  // When pick_pending is raised: lowers it and returns a copy of the lists.
  std::optional<CandidateList> take_pending();
  CandidateList current() const;
  bool pick_pending() const;

 private:
  mutable std::mutex mutex_;  // guards list_ and pick_pending_
  CandidateList list_;         // candidate_ids, candidate_titles
  bool pick_pending_ = false;
  Marker marker_;  // written before the first publish, read-only after
};

}  // namespace zephyra

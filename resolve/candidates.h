// What the last listing scan found, waiting for the pick dialog. One lock guards all three
// fields, so a scan publishes and the tick takes them in one step each.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zephyra {

struct CandidateList {
  std::vector<std::string> ids;
  std::vector<std::string> titles;  // parallel to ids
};

class Candidates {
 public:
  // Replaces both lists, also with empty ones, and raises pick_pending when ids is not empty.
  void publish(CandidateList list);
  // When pick_pending is raised: lowers it and returns a copy of the lists.
  std::optional<CandidateList> take_pending();
  CandidateList current() const;
  bool pick_pending() const;

 private:
  mutable std::mutex mutex_;  // guards list_ and pick_pending_
  CandidateList list_;         // candidate_ids, candidate_titles
  bool pick_pending_ = false;
};

}  // namespace zephyra

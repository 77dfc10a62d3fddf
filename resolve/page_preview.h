// What a page would queue, without queuing it: a watch page's video and the stream the quality
// setting would choose, or a listing page's videos. For listing only: nothing is written.
#pragma once

#include <cstdint>
#include <string>

#include "resolve/candidates.h"

namespace zephyra {

struct PagePreview {
  enum class Kind { nothing, watch, listing } kind = Kind::nothing;
  // A watch page: its video, and the chosen stream (type empty, size -1 when none was usable).
  std::string id;
  std::string title;
  std::string type;
  int64_t size = -1;
  // The streams left unprobed or the videos left unlisted, as the resolver notes them; empty
  // when none.
  std::string note;
  // A listing page: the videos it links, as the pick list would show them.
  CandidateList found;
};

// Fetches the page at `address` on the calling thread; the same steps as the resolver up to
// the point where it would add a download. Never throws but std::bad_alloc.
PagePreview preview_page(const std::string& address, int32_t quality);

}  // namespace zephyra

// What a notification tells of a run's end: the item, whether it failed, and why.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "manager/session.h"
#include "talvik_proc/failure.h"

namespace zephyra {

// Holds its item weakly: news waiting to be told keeps no item alive.
struct ItemEnding {
  std::weak_ptr<Tinetfile> item;
  std::string name;  // the item's file name
  bool failed = false;
  Failure failure;     // a failure's kind, as the item kept it; none when it kept none
  std::string reason;  // a failure's English words: the item's own, else what its status says
};

// The news of a session's ended event; none for a run that was stopped (paused, deleted, or
// stopped to be resumed) and for the other events. A file found whole never ran: no news.
std::optional<ItemEnding> ending_news(const SessionEvent& event);

}  // namespace zephyra

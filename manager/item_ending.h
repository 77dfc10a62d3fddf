// What a notification tells of a run's end: the item, whether it failed, and why.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "manager/session.h"

namespace zephyra {

struct ItemEnding {
  std::shared_ptr<Tinetfile> item;
  bool failed = false;
  std::string reason;  // a failure's: the item's own reason, else what its status says
};

// The news of a session's ended event; none for a run that was stopped (paused, deleted, or
// stopped to be resumed) and for the other events. A file found whole never ran: no news.
std::optional<ItemEnding> ending_news(const SessionEvent& event);

}  // namespace zephyra

#include "manager/step_items.h"

#include "talvik_proc/status.h"

namespace zephyra {

std::vector<std::shared_ptr<Tinetfile>> retry_items(const DownloadTable& table, const RetryPolicy& retries) {
  std::vector<std::shared_ptr<Tinetfile>> items;
  const bool following = retries.following_any();
  table.walk_items([&](const std::shared_ptr<Tinetfile>& item) {
    if (is_failed(item->status.load()) || (following && retries.follows(*item))) items.push_back(item);
    return true;
  });
  return items;
}

TickItems tick_items(const DownloadTable& table, const TickInputs& inputs) {
  TickItems tick;
  table.walk_items([&](const std::shared_ptr<Tinetfile>& item) {
    const Status status = item->status.load();
    if (status == Status::queued) {
      if (tick.queued >= inputs.maxdls) {
        tick.more_queued = true;
        return true;
      }
      ++tick.queued;
    } else if (is_active(status)) {
      ++tick.active;
    } else if (!(status == Status::complete_new && inputs.execafterdl)) {
      return true;
    }
    tick.items.push_back(item);
    return true;
  });
  return tick;
}

}  // namespace zephyra

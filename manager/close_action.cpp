#include "manager/close_action.h"

#include <algorithm>

#include "talvik_proc/item_life.h"

namespace zephyra {

CloseStep close_step(int32_t closeaction, bool downloads_running, bool tray_available) {
  if (!downloads_running) return CloseStep::quit;
  switch (static_cast<CloseAction>(closeaction)) {
    case CloseAction::stop: return CloseStep::quit;
    // A choice remembered on a desktop with a tray can't be kept where none is.
    case CloseAction::keep_in_tray:
      return tray_available ? CloseStep::keep_in_tray : CloseStep::ask_stop_or_cancel;
    case CloseAction::ask: break;
  }
  return tray_available ? CloseStep::ask_stop_or_keep : CloseStep::ask_stop_or_cancel;
}

int32_t remembered_action(CloseAnswer answer) {
  switch (answer) {
    case CloseAnswer::stop: return static_cast<int32_t>(CloseAction::stop);
    case CloseAnswer::keep_in_tray: return static_cast<int32_t>(CloseAction::keep_in_tray);
    case CloseAnswer::cancel: return -1;
  }
  return -1;
}

DownloadsSummary summarize_downloads(const std::vector<std::shared_ptr<Tinetfile>>& items,
                                     const RetryPolicy& retries) {
  DownloadsSummary summary;
  for (const auto& item : items) {
    const Status status = item->status.load();
    if (status == Status::receiving || (status == Status::idle && !is_paused(*item))) {
      ++summary.receiving;
      const int64_t total = item->total.load();
      if (total > 0) {
        summary.received += std::min(item->received.load(), total);
        summary.total += total;
      }
    } else if (status == Status::queued || (is_failed(status) && retries.pending(item))) {
      ++summary.waiting;
    }
  }
  return summary;
}

bool downloads_running(const DownloadsSummary& summary) {
  return summary.receiving > 0 || summary.waiting > 0;
}

}  // namespace zephyra

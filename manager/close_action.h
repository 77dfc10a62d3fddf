// What closing the main window does while downloads run: the stored closeaction (0 ask, 1 stop
// them, 2 keep on in the tray) and whether the desktop has a tray decide. Stopping leaves each
// transfer idle with its sidecar, to resume at the next start, as quitting always has.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "manager/retry_policy.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra {

// The stored values of closeaction.
enum class CloseAction : int32_t { ask = 0, stop = 1, keep_in_tray = 2 };

enum class CloseStep {
  quit,                // nothing runs, or the stored choice is to stop them
  ask_stop_or_keep,    // the question, with keeping on in the tray
  ask_stop_or_cancel,  // no tray on the desktop: stop them or leave the window open
  keep_in_tray,        // the window hides, the downloads go on, the tray's icon stays
};

// A stored value other than 1 or 2 asks.
CloseStep close_step(int32_t closeaction, bool downloads_running, bool tray_available);

// The person's answer to the question, and the closeaction that remembers it: stop and keep
// are remembered, cancel never (-1).
enum class CloseAnswer { stop, keep_in_tray, cancel };
int32_t remembered_action(CloseAnswer answer);

// What the tray's tool tip tells of the downloads.
struct DownloadsSummary {
  int receiving = 0;  // starting or receiving
  int waiting = 0;    // queued, or failed with a retry to come
  int64_t received = 0;  // bytes of the receiving items whose size is known
  int64_t total = 0;     // their sizes
  bool operator==(const DownloadsSummary&) const = default;
};
DownloadsSummary summarize_downloads(const std::vector<std::shared_ptr<Tinetfile>>& items,
                                     const RetryPolicy& retries);

// A download runs or is to run: an item starting, receiving or queued, or a retry that waits.
bool downloads_running(const DownloadsSummary& summary);

}  // namespace zephyra

// The items a session step acts on, read from the download table in one pass of its status
// fields under its lock: a step follows every run's end, and copying all of a queue of ten
// thousand items (their counts raised and dropped) at each one cost more than the step's work.
// The items come in the table's order. On the stepping thread.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "manager/retry_policy.h"
#include "manager/scheduler.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

struct TickItems {
  // Every active item, the first queued ones (as many as maxdls, more can't start) and, when
  // opened after download, every newly complete one.
  std::vector<std::shared_ptr<Tinetfile>> items;
  int active = 0;            // of them
  int queued = 0;            // of them
  bool more_queued = false;  // queued items beyond them
  // How many of the queued ones a tick starts when each one can.
  int startable(const TickInputs& inputs) const { return std::clamp(inputs.maxdls - active, 0, queued); }
};
TickItems tick_items(const DownloadTable& table, const TickInputs& inputs);

// Both from one pass: the items the retry policy may act on (every failed item and every one it
// follows), and the tick's as they stood before the retries acted.
struct StepItems {
  std::vector<std::shared_ptr<Tinetfile>> retry;
  TickItems tick;
};
StepItems step_items(const DownloadTable& table, const RetryPolicy& retries, const TickInputs& inputs);

}  // namespace zephyra

// --retries: an item whose run ended with a fault that may pass (a cut connection, a transport
// error, a server error) is queued again after a pause that doubles each time, so the next run
// resumes it with a range request. A refusal (HTTP 4xx) and a video without a stream are final.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "talvik_proc/tinetfile.h"

namespace zephyra::cli {

using Clock = std::chrono::steady_clock;
using Now = std::function<Clock::time_point()>;

// The outcome and the HTTP status of the last answer decide.
bool worth_retrying(Status status, int32_t http_status);

// The pause before retry number `attempt` (1, 2, ...): 1 s, 2 s, 4 s... at most 60 s, each
// multiplied by `scale` (tests shorten the pauses with it, never the rule).
Clock::duration retry_pause(int32_t attempt, double scale = 1.0);

struct ScheduledRetry {
  std::shared_ptr<Tinetfile> item;
  int32_t attempt;          // 1 for the first retry
  Clock::duration pause;    // from now until the item is queued again
};

class RetryPolicy {
 public:
  RetryPolicy(int32_t retries, Now now = Clock::now, double pause_scale = 1.0);

  // After each scheduler tick, on the run's thread: an item that has just ended with a fault
  // worth retrying, and retries left, gets its due time (returned, for the views); an item whose
  // time came is queued again.
  std::vector<ScheduledRetry> step(const std::vector<std::shared_ptr<Tinetfile>>& items);

  // A retry is still to come: the run is not over.
  bool waiting() const;
  // When the earliest retry that waits is due; nullopt when none waits.
  std::optional<Clock::time_point> next_due() const;
  // How many items the last step queued again: their runs can start at once.
  int requeued() const { return requeued_; }

 private:
  struct Track {
    int32_t used = 0;                        // retries queued so far
    std::optional<Clock::time_point> due;    // set while a retry waits
    Status failed = Status::incomplete;      // the ending the waiting retry answers
  };
  int32_t retries_;
  Now now_;
  double scale_;
  std::map<std::shared_ptr<Tinetfile>, Track> tracks_;
  int requeued_ = 0;  // by the last step
};

}  // namespace zephyra::cli

// Retries of failed downloads, shared by zephyra-cli (--retries) and the window (`retries`): an
// item whose run ended with a fault that may pass (a refused or cut connection, an unknown name,
// no answer in time, a server error or "too many requests") is queued again after a pause that
// grows each time, so the next run resumes it with a range request. A refusal (HTTP 4xx), a
// video without a stream and a fault of the disk (full, unwritable) are final. `retries` counts
// the tries an item gets. Used on one thread (the CLI's loop, the window's scheduler tick);
// nothing here locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

using RetryClock = std::chrono::steady_clock;
using RetryNow = std::function<RetryClock::time_point()>;

// A failed outcome and the kind of its failure decide.
bool worth_retrying(Status status, const Failure& failure);

// The pause before retry number `attempt` (1, 2, ...): 2 s, 6 s, 18 s, 54 s... at most 5
// minutes, each multiplied by `scale` (tests shorten the pauses with it, never the rule).
RetryClock::duration retry_pause(int32_t attempt, double scale = 1.0);

struct ScheduledRetry {
  std::shared_ptr<Tinetfile> item;
  int32_t attempt;               // 1 for the first retry
  RetryClock::duration pause;    // from now until the item is queued again
};

// A retry that waits for its time.
struct PendingRetry {
  int32_t attempt;               // 1 for the first retry
  RetryClock::time_point due;
};

class RetryPolicy {
 public:
  RetryPolicy(int32_t retries, RetryNow now = RetryClock::now, double pause_scale = 1.0);

  // After each scheduler tick, on the run's thread: an item that has just ended with a fault
  // worth retrying, and retries left, gets its due time (returned, for the views); an item whose
  // time came is queued again. An item no longer among `items` (deleted) is forgotten with its
  // waiting retry.
  std::vector<ScheduledRetry> step(const std::vector<std::shared_ptr<Tinetfile>>& items);

  // Every retry that waits is due now (the network came back): the next step queues them.
  // Returns how many were moved.
  int due_now();

  // A retry is still to come: the run is not over.
  bool waiting() const;
  // When the earliest retry that waits is due; nullopt when none waits.
  std::optional<RetryClock::time_point> next_due() const;
  // How many items the last step queued again: their runs can start at once.
  int requeued() const { return requeued_; }
  // The retry `item` waits for; nullopt when none does.
  std::optional<PendingRetry> pending(const std::shared_ptr<Tinetfile>& item) const;

  // Whether any item is followed (a retry waits, or its tries are counted), and this one.
  bool following_any() const { return !tracks_.empty(); }
  bool follows(Tinetfile& item) const {
    // Looked up by address alone: the pointer shares no ownership.
    return tracks_.contains(std::shared_ptr<Tinetfile>(std::shared_ptr<Tinetfile>(), &item));
  }

  // The item starts afresh: no retry waits for it and its tries are counted from none (the
  // user queued it again).
  void forget(const std::shared_ptr<Tinetfile>& item) { tracks_.erase(item); }

  // Retries an item gets, from its next failure on (the window's stored value may change).
  void set_retries(int32_t retries);
  int32_t retries() const { return retries_; }
  RetryClock::time_point now() const { return now_(); }

 private:
  struct Track {
    int32_t used = 0;                             // retries queued so far
    std::optional<RetryClock::time_point> due;    // set while a retry waits
    Status failed = Status::incomplete;           // the ending the waiting retry answers
  };
  int32_t retries_;
  RetryNow now_;
  double scale_;
  std::map<std::shared_ptr<Tinetfile>, Track> tracks_;
  int requeued_ = 0;  // by the last step
};

}  // namespace zephyra

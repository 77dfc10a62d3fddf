// What a run of zephyra-cli tells its views: each item's events in order (queued, started,
// progress, retry, complete or failed; interrupted when a signal ended the run first) and the
// run's summary at the end. A tracker turns the session's item events, and the progress it reads
// after every step, into these events; a view only prints.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "manager/retry_policy.h"
#include "manager/session.h"
#include "talvik_proc/status_words.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra::cli {

using Clock = RetryClock;
using Now = RetryNow;

enum class EventKind { queued, started, progress, retry, complete, failed, interrupted };

const char* event_name(EventKind kind);

struct ItemEvent {
  EventKind kind;
  const Tinetfile& item;
  Status status;
  int64_t bytes = 0;   // in the file
  int64_t total = 0;   // the stream's size; 0 while unknown
  std::string reason;  // failed: why
  int32_t attempt = 0;            // retry: its number, from 1
  double pause_seconds = 0;       // retry: until it starts
  bool ran = false;               // interrupted: a run of it had started since it was queued
};

// The item's state as one word for machines: status_word, except for an interrupted item, which
// is "interrupted" when a run of it had started and "queued" when none had (the stop leaves
// both idle, which would read "starting").
const char* state_word(const ItemEvent& event);

struct RunSummary {
  int items = 0;
  int complete = 0;
  int failed = 0;
  int64_t bytes = 0;  // received in this run: what moved, not what the files hold
  double seconds = 0;
};

class RunView {
 public:
  virtual ~RunView() = default;
  // The whole table after each tick, for views that redraw it.
  virtual void refresh(const std::vector<std::shared_ptr<Tinetfile>>& /*items*/) {}
  virtual void item_event(const ItemEvent& /*event*/) {}
  virtual void summary(const RunSummary& /*summary*/) {}
  // A line the resolution had to say, printed between the view's own lines.
  virtual void note(std::FILE* to, const std::string& line);
};

class EventTracker {
 public:
  explicit EventTracker(RunView& view, Now now = Clock::now);

  // The session's news of an item (queued, started, ended), told in order on the run's loop.
  void on_event(const SessionEvent& event);
  // After each step: progress of the receiving items, at most once a second each, and the whole
  // table for the views that redraw it.
  void observe(const std::vector<std::shared_ptr<Tinetfile>>& items);
  // Once a signal stopped the transfers (and the session told its last news): every item left
  // unfinished gets its interrupted event. Stopped items are idle, so the session tells no end
  // of them.
  void interrupt(const std::vector<std::shared_ptr<Tinetfile>>& items);
  void retries(const std::vector<ScheduledRetry>& scheduled);
  // The summary of the items told so far.
  RunSummary summary() const;

 private:
  struct Seen {
    bool started = false;          // a run of it started since it was last queued or ended
    bool interrupted = false;      // its interrupted event was told
    int64_t progress_bytes = -1;   // at the last progress event
    Clock::time_point progress_at;
  };
  void emit(EventKind kind, const Tinetfile& item, Status status, bool ran = false);
  void ending(const Tinetfile& item, Status status);

  RunView& view_;
  Now now_;
  Clock::time_point began_;
  std::map<std::shared_ptr<Tinetfile>, Seen> seen_;
};

}  // namespace zephyra::cli

// How many connections one file opens as its rate is measured, for "as many as help": the first
// connection alone is measured briefly, a second is tried, then the number doubles window by
// window while each step raised the rate by the policy's margin. A file from a server that
// needed several last time starts with that many and doubles from there. Fed one measured
// window at a time, under the plan's lock of its file's parts (talvik_proc/segments.h); no
// clock or socket of its own.
//
// The trial of the second connection that does not help ends the adding: a server whose one
// connection is fast, or that shares one rate among all, costs that one connection. A later
// step judged useless gets one second look once the rate has settled: a server that lets each
// connection's first megabytes through at full speed (nginx's limit_rate_after) makes the window
// before a step a burst, and the window after it, which may miss the new connections' bursts,
// then looks like no gain. The second look adds one connection, never a doubling.
#pragma once

#include <chrono>
#include <cstdint>

#include "talvik_proc/segment_policy.h"

namespace zephyra {

class ConnectionSteps {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict {
    none,        // nothing was judged in this window
    helped,      // the last step raised the rate enough
    second_look, // it did not: adding waits for the rate to settle, then tries one more
    stopped,     // it did not, again: no more adding
  };

  // `most`: connections allowed for this file; `adding`: whether any may be added at all;
  // `start`: connections to open at once (what the server needed last time; 1: none known).
  ConnectionSteps(const SegmentPolicy& policy, int most, bool adding, int start = 1);

  // A window that ended at `now` moved `rate` bytes a second with `open` connections, `left`
  // bytes of the file still to fetch: how many connections to try to add now.
  int window(double rate, int open, int64_t left, Clock::time_point now);
  // Of those, `count` were added to the `open` there were.
  void added(int count, int open);
  // No connection is added any more (a part was refused).
  void stop_adding() { adding_ = false; }

  bool adding() const { return adding_; }
  // Connections found to help: a part that ends is replaced up to this many. At first the
  // connections to start with.
  int kept() const { return kept_; }
  Verdict verdict() const { return verdict_; }
  // The connections the last judged step added.
  int judged() const { return judged_; }
  // How long the window to come is: the first connection alone is measured briefly.
  std::chrono::milliseconds next_window() const;
  // The connections this file found its server to need; 0 while no step was judged.
  int needed() const { return needed_; }

 private:
  const SegmentPolicy policy_;
  const int most_;
  bool adding_;
  double baseline_ = 0;  // bytes per second before the last connections were added
  int before_ = 0;       // connections then
  int added_ = 0;        // connections the next window judges; 0: none to judge
  int kept_ = 1;
  bool looked_ = false;  // a window was seen
  bool second_look_left_ = true;
  bool one_more_ = false;            // the second look's step: one connection
  Clock::time_point settled_at_{};   // no step before this
  Verdict verdict_ = Verdict::none;  // of the last window
  int judged_ = 0;
  int needed_ = 0;
};

}  // namespace zephyra

// How many connections one file opens as its rate is measured, for "as many as help": the first
// connection alone is measured briefly, a second is tried, then the number doubles while each
// step helped. A file from a server that needed several last time starts with that many and
// doubles from there. Fed one measured window at a time, under the plan's lock of its file's
// parts (talvik_proc/segments.h); no clock or socket of its own.
//
// Behind a server that sends each connection a burst and then holds it, a step that helped is
// followed at once by as many connections as the rest of the file has bursts (up to `most`):
// the trial of a second one is the only step, so a short file has them all within its first
// bursts.
//
// A step is judged by what each connection it added moved in its own first window, against what
// the first connection moved alone in its own: windows of the same length from an answer's
// start, so a server that sends each connection's first second at once (nginx's limit_rate) or
// its first megabytes at full speed (limit_rate_after) is compared burst with burst. A server
// that holds each connection to a rate gives a new one as much as the first had, so the file's
// rate rises by that much; one that shares one rate among all, or whose one connection already
// fills the line, gives it a share taken from the others: that step is the last, and costs the
// connections it added (the trial of a second one, when the first was fast or shared). A file
// that moves at SegmentPolicy::fast_line or more adds nothing: its parts' joins would copy them
// again at about the speed another connection would add.
#pragma once

#include <chrono>
#include <cstdint>

#include "talvik_proc/segment_policy.h"

namespace zephyra {

class ConnectionSteps {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict {
    none,     // nothing was judged in this window
    helped,   // the last step raised the rate enough
    stopped,  // it did not: no more adding
  };

  // `most`: connections allowed for this file; `adding`: whether any may be added at all;
  // `start`: connections to open at once (what the server needed last time; 1: none known).
  ConnectionSteps(const SegmentPolicy& policy, int most, bool adding, int start = 1);

  // A window that ended at `now` moved `rate` bytes a second with `open` connections, `left`
  // bytes of the file still to fetch; each connection the last step added moved `added_each`
  // bytes a second in it (the window began when the last of them answered); `held`: its bytes
  // came and then stopped (SegmentPolicy::stall); `burst`: what each connection brings at once
  // before its server holds it (0: not seen): how many connections to try to add now.
  int window(double rate, double added_each, int open, int64_t left, bool held = false, int64_t burst = 0);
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
  // How long the window to come is: a new connection's first window is short, the same for
  // every step, so bursts are compared with bursts.
  std::chrono::milliseconds next_window() const;
  // Whether the window to come judges connections a step added.
  bool judging() const { return added_ > 0; }
  // The connections this file found its server to need; 0 while no step was judged.
  int needed() const { return needed_; }

 private:
  const SegmentPolicy policy_;
  const int most_;
  bool adding_;
  double alone_ = 0;      // bytes per second of one connection in its first window; 0: not yet
  int before_ = 0;        // connections before the last step
  int added_ = 0;         // connections the next window judges; 0: none to judge
  int asked_ = 0;         // connections the last doubling asked for (more than added: no room)
  int kept_ = 1;
  Verdict verdict_ = Verdict::none;  // of the last window
  int judged_ = 0;
  int needed_ = 0;
};

}  // namespace zephyra

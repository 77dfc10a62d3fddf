#include "talvik_proc/connection_steps.h"

#include <algorithm>

namespace zephyra {

ConnectionSteps::ConnectionSteps(const SegmentPolicy& policy, int most, bool adding, int start)
    : policy_(policy), most_(most), adding_(adding && most > 1), kept_(adding_ ? std::clamp(start, 1, most) : 1) {}

std::chrono::milliseconds ConnectionSteps::next_window() const {
  return alone_ == 0 || added_ > 0 ? std::min(policy_.first_measure, policy_.measure) : policy_.measure;
}

int ConnectionSteps::window(double rate, double added_each, int open, int64_t left, bool held, int64_t burst) {
  verdict_ = Verdict::none;
  if (!adding_) return 0;
  // The first window: one connection's own, or, for a server known to need several, theirs
  // shared out.
  if (alone_ == 0) alone_ = rate / std::max(open, 1);
  // Only "as many as help" asks whether the last step helped; a number the user chose is used.
  if (added_ > 0 && policy_.connections == 0) {
    judged_ = added_;
    if (added_each < alone_ * policy_.each_percent / 100.0) {
      // A share of one rate: those open stay, adding stops.
      needed_ = needed_ > 0 ? std::min(needed_, before_) : before_;
      added_ = 0;
      kept_ = open;
      adding_ = false;
      verdict_ = Verdict::stopped;
      return 0;
    }
    // A step the file cut short (no stretch left to split) says nothing against the server:
    // the next file, with room for them, starts with all the step asked for.
    needed_ = before_ + std::max(added_, asked_);
    verdict_ = Verdict::helped;
  }
  if (added_ > 0) kept_ = before_ + added_;
  added_ = 0;
  asked_ = 0;
  // A file done soon gains nothing from another connection's round trips; right after a step
  // that helped, the rate is the new connections' first bursts, which make any file look soon
  // done (nginx's limit_rate sends each one's first second at once): the doubling goes on.
  if (left < policy_.min_left) return 0;
  // Nor does a burst its server then held: that pace does not go on.
  if (verdict_ != Verdict::helped && !held && rate > 0 &&
      static_cast<double>(left) / rate < std::chrono::duration<double>(policy_.soon).count())
    return 0;
  // A line this fast on one connection gains less from another than the join's second copy of
  // its part costs; a throttle that only bursts this fast falls below it in a later window.
  if (verdict_ != Verdict::helped && policy_.fast_line > 0 && rate >= static_cast<double>(policy_.fast_line))
    return 0;
  if (policy_.connections != 0) return std::max(most_ - open, 0);
  // Doubling: a server that holds each connection to a rate is met at full speed within a
  // few short windows. One that proved to give a new connection its burst at once gets a
  // connection for each burst the rest holds.
  const int room = std::max(most_ - open, 0);
  if (verdict_ == Verdict::helped && burst > 0)
    asked_ = static_cast<int>(std::min<int64_t>((left + burst - 1) / burst, room));
  else
    asked_ = std::min(open, room);
  return asked_;
}

void ConnectionSteps::added(int count, int open) {
  added_ = count;
  before_ = open;
  // A number the user chose needs no judging.
  if (policy_.connections != 0) kept_ = open + count;
}

}  // namespace zephyra

#include "talvik_proc/connection_steps.h"

#include <algorithm>

namespace zephyra {

ConnectionSteps::ConnectionSteps(const SegmentPolicy& policy, int most, bool adding)
    : policy_(policy), most_(most), adding_(adding && most > 1) {}

int ConnectionSteps::window(double rate, int open, int64_t left, Clock::time_point now) {
  verdict_ = Verdict::none;
  if (!adding_) return 0;
  // Only "as many as help" asks whether the last step helped; a number the user chose is used.
  if (added_ > 0 && policy_.connections == 0) {
    const double wanted = baseline_ * (1.0 + policy_.gain_percent / 100.0 * added_ / std::max(before_, 1));
    if (rate < wanted) {
      judged_ = added_;
      added_ = 0;
      // Those open stay (a burst may have misled the measure); only adding stops or waits.
      kept_ = open;
      if (!second_look_left_) {
        adding_ = false;
        verdict_ = Verdict::stopped;
        return 0;
      }
      second_look_left_ = false;
      one_more_ = true;
      settled_at_ = now + policy_.settle;
      verdict_ = Verdict::second_look;
      return 0;
    }
    judged_ = added_;
    verdict_ = Verdict::helped;
  }
  if (added_ > 0) kept_ = before_ + added_;
  added_ = 0;
  baseline_ = rate;
  if (now < settled_at_) return 0;
  // A file done soon gains nothing from another connection's round trips.
  if (left < policy_.min_left) return 0;
  if (rate > 0 && static_cast<double>(left) / rate < std::chrono::duration<double>(policy_.soon).count()) return 0;
  if (policy_.connections != 0) return std::max(most_ - open, 0);
  if (one_more_) return std::min(1, std::max(most_ - open, 0));
  // From one straight to four, then doubling: a server that holds each connection to a rate is
  // met at full speed within two spans.
  return std::max(std::min(open == 1 ? 3 : open, most_ - open), 0);
}

void ConnectionSteps::added(int count, int open) {
  added_ = count;
  before_ = open;
  if (count > 0) one_more_ = false;
  // A number the user chose needs no judging.
  if (policy_.connections != 0) kept_ = open + count;
}

}  // namespace zephyra

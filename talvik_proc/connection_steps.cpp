#include "talvik_proc/connection_steps.h"

#include <algorithm>

namespace zephyra {

ConnectionSteps::ConnectionSteps(const SegmentPolicy& policy, int most, bool adding, int start)
    : policy_(policy), most_(most), adding_(adding && most > 1), kept_(adding_ ? std::clamp(start, 1, most) : 1) {}

std::chrono::milliseconds ConnectionSteps::next_window() const {
  return !looked_ && kept_ == 1 ? std::min(policy_.first_measure, policy_.measure) : policy_.measure;
}

int ConnectionSteps::window(double rate, int open, int64_t left, Clock::time_point now) {
  verdict_ = Verdict::none;
  looked_ = true;
  if (!adding_) return 0;
  // Only "as many as help" asks whether the last step helped; a number the user chose is used.
  if (added_ > 0 && policy_.connections == 0) {
    const double wanted = baseline_ * (1.0 + policy_.gain_percent / 100.0 * added_ / std::max(before_, 1));
    if (rate < wanted) {
      judged_ = added_;
      // A second look that gains nothing either leaves what the first useless step found.
      needed_ = needed_ > 0 ? std::min(needed_, before_) : before_;
      added_ = 0;
      // Those open stay (a burst may have misled the measure); only adding stops or waits.
      kept_ = open;
      // The trial of a second connection gets no second look: a server that shares one rate
      // among all costs one connection more, no more.
      if (!second_look_left_ || before_ <= 1) {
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
    needed_ = before_ + added_;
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
  // Doubling: a server that holds each connection to a rate is met at full speed within a
  // second, and one whose single connection is fast is never sent more than the trial.
  return std::max(std::min(open, most_ - open), 0);
}

void ConnectionSteps::added(int count, int open) {
  added_ = count;
  before_ = open;
  if (count > 0) one_more_ = false;
  // A number the user chose needs no judging.
  if (policy_.connections != 0) kept_ = open + count;
}

}  // namespace zephyra

/*
 * Keeps an allowance of bytes that grows with elapsed time; allow() waits until it covers the
 * need, and spend() must then take off what was handed out, or the same bytes would be granted
 * again.
 */
#include "platform/net/receive_pacer.h"

#include <algorithm>

namespace zephyra::inet {

std::size_t ReceivePacer::allow(std::size_t wanted, int64_t rate, const Wait& wait) {
  if (rate <= 0 || wanted == 0) {
    pacing_ = false;
    return wanted;
  }
  const double per_second = static_cast<double>(rate);
  const double step = std::max(1.0, per_second / 10);
  // At most a second's share saved up: a reader that paused never gets a burst after it.
  const double most = std::max(step, per_second);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (!pacing_) {
      pacing_ = true;
      allowance_ = step;
    } else {
      allowance_ = std::min(most, allowance_ + per_second * std::chrono::duration<double>(now - last_).count());
    }
    last_ = now;
    const double need = std::min(static_cast<double>(wanted), step);
    if (allowance_ >= need) return std::min(wanted, static_cast<std::size_t>(allowance_));
    // At a rate of 1000 with 40 bytes allowed, a need of 100 waits 60 ms. The extra 100
    // microseconds outweigh the cast's rounding down, which could wake the loop just short.
    const auto missing = std::chrono::duration<double>((need - allowance_) / per_second);
    if (!wait(std::chrono::duration_cast<Clock::duration>(missing) + std::chrono::microseconds(100)))
      return 0;
  }
}

void ReceivePacer::spend(std::size_t count) {
  if (pacing_) allowance_ -= static_cast<double>(count);
}

}  // namespace zephyra::inet

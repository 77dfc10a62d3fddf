/*
 * Counts wakes under a mutex, so that waiting depends on the count and not on catching the
 * notification.
 */
#include "cli/run_wake.h"

namespace zephyra::cli {

uint64_t RunWake::wakes() const {
  std::lock_guard lock(mutex_);
  return wakes_;
}

void RunWake::wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakes_;
  }
  woken_.notify_all();
}

void RunWake::wait(uint64_t seen, std::optional<Clock::time_point> until) {
  std::unique_lock lock(mutex_);
  // With seen 4 and wakes_ already 5, wait returns at once.
  const auto woken = [&] { return wakes_ != seen; };
  if (until)
    woken_.wait_until(lock, *until, woken);
  else
    woken_.wait(lock, woken);
}

}  // namespace zephyra::cli

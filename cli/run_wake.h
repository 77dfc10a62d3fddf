// What the run's loop of zephyra-cli waits on between its steps: the end of a run, an item the
// resolution queued, a line it has to say or its own end, a signal, or else the next redraw or
// retry. A run's end is heard at once, so its place goes to the next queued item without a tick.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace zephyra::cli {

class RunWake {
 public:
  using Clock = std::chrono::steady_clock;

  // How many wakes came so far: read before a step, handed to wait() after it, so a wake that
  // comes during the step is not lost.
  uint64_t wakes() const;
  // From any thread.
  void wake();
  // Returns once a wake came after `seen`, or at `until` when one is given.
  void wait(uint64_t seen, std::optional<Clock::time_point> until);

 private:
  mutable std::mutex mutex_;
  std::condition_variable woken_;
  uint64_t wakes_ = 0;  // mutex_
};

}  // namespace zephyra::cli

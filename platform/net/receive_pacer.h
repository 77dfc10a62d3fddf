// Hands a limited transfer's bytes to its reader evenly. Bytes come off the socket in large
// gulps; handing them on as they come makes a low limit a burst followed by a long silence,
// which servers and the silence rule both take for a dead connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zephyra::inet {

class ReceivePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // Sleeps up to the given time; false when the wait was cut short because the reader must stop.
  using Wait = std::function<bool(Clock::duration)>;

  // How many of `wanted` bytes may go now at `rate` bytes per second (0: no limit, all of them).
  // Under a limit it waits until a tenth of a second's share (or `wanted`, when smaller) is
  // allowed; 0 when `wait` says stop.
  std::size_t allow(std::size_t wanted, int64_t rate, const Wait& wait);
  // Bytes handed out after allow().
  void spend(std::size_t count);

 private:
  bool pacing_ = false;
  double allowance_ = 0;  // bytes that may go now
  Clock::time_point last_{};
};

}  // namespace zephyra::inet

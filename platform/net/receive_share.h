// A receive-speed limit for the requests opened under it, split evenly among those open at the
// moment: a run's parallel transfers share it, and each one's share grows as others end. The
// session that owns it sets it; requests of a service without one are not limited.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace zephyra::inet {

class ReceiveLimit {
 public:
  // Bytes per second for all its requests together; 0 lifts the limit. Requests already open
  // take the new value at their next step.
  void set(int64_t bytes_per_second);
  int64_t bytes_per_second() const { return limit_.load(); }

 private:
  friend class ReceiveShare;
  // Read by every request's thread at each step; a stale pair for one step is harmless.
  std::atomic<int64_t> limit_{0};
  std::atomic<int64_t> open_shares_{0};
};

// A request's place in the split, held for as long as the request is open.
class ReceiveShare {
 public:
  // Without a limit the request is never held back.
  explicit ReceiveShare(std::shared_ptr<ReceiveLimit> limit);
  ~ReceiveShare();
  ReceiveShare(const ReceiveShare&) = delete;
  ReceiveShare& operator=(const ReceiveShare&) = delete;

  // Bytes per second this request may receive now; 0 when there is no limit. Never below 1
  // while there is one, so a tiny limit over many requests still lets each of them move.
  int64_t bytes_per_second() const;

 private:
  const std::shared_ptr<ReceiveLimit> limit_;
};

}  // namespace zephyra::inet

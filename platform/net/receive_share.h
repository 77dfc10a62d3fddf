// One receive-speed limit for the whole process, split evenly among the requests open at the
// moment: a run's parallel transfers share it, and each one's share grows as others end.
#pragma once

#include <cstdint>

namespace zephyra::inet {

// Bytes per second for all requests together; 0 lifts the limit. Requests already open take the
// new value at their next step.
void set_receive_limit(int64_t bytes_per_second);

// A request's place in the split, held for as long as the request is open.
class ReceiveShare {
 public:
  ReceiveShare();
  ~ReceiveShare();
  ReceiveShare(const ReceiveShare&) = delete;
  ReceiveShare& operator=(const ReceiveShare&) = delete;

  // Bytes per second this request may receive now; 0 when there is no limit. Never below 1
  // while there is one, so a tiny limit over many requests still lets each of them move.
  int64_t bytes_per_second() const;
};

}  // namespace zephyra::inet

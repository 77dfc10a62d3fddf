#include "platform/net/receive_share.h"

#include <algorithm>
#include <atomic>

namespace zephyra::inet {

namespace {

// Read by every request's thread at each step; a stale pair for one step is harmless.
std::atomic<int64_t> limit{0};
std::atomic<int64_t> open_shares{0};

}  // namespace

void set_receive_limit(int64_t bytes_per_second) { limit = std::max<int64_t>(bytes_per_second, 0); }

ReceiveShare::ReceiveShare() { open_shares.fetch_add(1); }

ReceiveShare::~ReceiveShare() { open_shares.fetch_sub(1); }

int64_t ReceiveShare::bytes_per_second() const {
  const int64_t total = limit.load();
  if (total == 0) return 0;
  return std::max<int64_t>(total / std::max<int64_t>(open_shares.load(), 1), 1);
}

}  // namespace zephyra::inet

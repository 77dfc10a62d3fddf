/*
 * Each share counts itself in its limit while it lives, and every query divides the total by the
 * count of that moment.
 */
#include "platform/net/receive_share.h"

#include <algorithm>

namespace zephyra::inet {

void ReceiveLimit::set(int64_t bytes_per_second) { limit_ = std::max<int64_t>(bytes_per_second, 0); }

ReceiveShare::ReceiveShare(std::shared_ptr<ReceiveLimit> limit) : limit_(std::move(limit)) {
  if (limit_) limit_->open_shares_.fetch_add(1);
}

ReceiveShare::~ReceiveShare() {
  if (limit_) limit_->open_shares_.fetch_sub(1);
}

int64_t ReceiveShare::bytes_per_second() const {
  if (!limit_) return 0;
  const int64_t total = limit_->limit_.load();
  if (total == 0) return 0;
  // A total of 10 over 20 shares divides to 0, which callers would read as no limit; hence the
  // floor of 1.
  return std::max<int64_t>(total / std::max<int64_t>(limit_->open_shares_.load(), 1), 1);
}

}  // namespace zephyra::inet

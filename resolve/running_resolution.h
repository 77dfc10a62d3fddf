// Counts a resolution as running for as long as it lives, so a window can say that something is
// being resolved (a typed address, picked videos, the restored queue) until the last one ends.
#pragma once

#include <atomic>

#include "resolve/resolver.h"

namespace zephyra {

class RunningResolution {
 public:
  explicit RunningResolution(const ResolverContext& context) : running_(context.running) {
    if (running_) running_->fetch_add(1);
  }
  ~RunningResolution() {
    if (running_) running_->fetch_sub(1);
  }
  RunningResolution(const RunningResolution&) = delete;
  RunningResolution& operator=(const RunningResolution&) = delete;

 private:
  std::atomic<int>* running_;
};

}  // namespace zephyra

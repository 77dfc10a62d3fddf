// Waiting for another thread's effect. The deadline only keeps a broken build from hanging;
// no test measures time with it.
#pragma once

#include <chrono>
#include <thread>

namespace zephyra::testing {

template <class Predicate>
bool eventually(Predicate predicate, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace zephyra::testing

// Reading a whole answer body through the internet layer, checking every read against its cap.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/inet.h"

namespace zephyra::testing {

// Reads until read() returns 0. A read that reports or writes more than `cap` bytes fails the test.
inline std::string read_body(inet::Request& request, std::size_t cap = inet::kReadChunk) {
  constexpr std::size_t kGuard = 64;
  constexpr char kUntouched = '\x5a';
  std::string body;
  std::vector<char> buffer(cap + kGuard, kUntouched);
  while (std::size_t n = request.read(buffer.data(), cap)) {
    EXPECT_LE(n, cap);
    if (n > cap) break;
    body.append(buffer.data(), n);
  }
  EXPECT_EQ(std::string(buffer.data() + cap, kGuard), std::string(kGuard, kUntouched))
      << "a read wrote past its cap";
  return body;
}

}  // namespace zephyra::testing

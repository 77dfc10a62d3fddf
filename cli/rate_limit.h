// --limit-rate: bytes per second for the whole run, written the way curl and wget take them.
#pragma once

#include <cstdint>
#include <string>

namespace zephyra::cli {

struct RateValue {
  int64_t bytes_per_second = 0;  // above 0 when the text was good
  std::string error;             // set otherwise
};

// A whole number with an optional K, M or G (either case; 1024, 1024², 1024³): "500K", "2M",
// "750000". Zero, other suffixes, fractions, signs and values beyond 64 bits are refused.
RateValue parse_rate(const std::string& text);

}  // namespace zephyra::cli

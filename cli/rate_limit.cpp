/*
 * Reads a rate by taking off one unit suffix, checking that digits remain, then converting and
 * scaling with overflow checks.
 */
#include "cli/rate_limit.h"

#include <charconv>
#include <limits>

namespace zephyra::cli {

RateValue parse_rate(const std::string& text) {
  const RateValue malformed{0, "--limit-rate takes bytes per second: a whole number with an "
                               "optional K, M or G, such as 500K or 2M"};
  std::string digits = text;
  int64_t unit = 1;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'k': case 'K': unit = int64_t{1} << 10; break;
      case 'm': case 'M': unit = int64_t{1} << 20; break;
      case 'g': case 'G': unit = int64_t{1} << 30; break;
      default: break;
    }
    if (unit != 1) digits.pop_back();
  }
  // Refuses "K" alone, "2KK" (one K is left) and "-5", whose sign from_chars would accept.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return malformed;
  int64_t count = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return {0, "--limit-rate is too large"};
  if (count == 0) return {0, "--limit-rate must be above 0 (leave it out for no limit)"};
  // Dividing the limit avoids overflow in the check itself: with G, 8589934591 passes and
  // 8589934592 is refused.
  if (count > std::numeric_limits<int64_t>::max() / unit) return {0, "--limit-rate is too large"};
  return {count * unit, ""};
}

}  // namespace zephyra::cli

/*
 * Turns typed digits into a bounded number, giving up as soon as the text can't fit.
 */
#include "manager/speed_limit_entry.h"

#include <algorithm>

#include "text/ascii.h"

namespace zephyra {

std::optional<int32_t> speed_limit_entry(std::string_view text) {
  if (text.empty()) return 0;
  if (!std::all_of(text.begin(), text.end(), is_ascii_digit)) return std::nullopt;
  int64_t value = 0;
  for (const char digit : text) {
    value = value * 10 + (digit - '0');
    // Checked per digit, so value stays at or below 10485769 however long the text.
    if (value > kSpeedLimitMostKb) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace zephyra

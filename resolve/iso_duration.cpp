/*
 * Reads a duration as a run of number and unit pairs and adds them up in seconds: "P1DT2H" gives
 * 86400 + 7200 = 93600.
 */
#include "resolve/iso_duration.h"

#include <charconv>

#include "text/trim.h"

namespace zephyra {

std::optional<double> iso_duration_seconds(std::string_view text) {
  text = trim(text);
  if (!text.starts_with('P')) return std::nullopt;
  text.remove_prefix(1);
  bool in_time = false;
  bool any = false;
  double seconds = 0;
  while (!text.empty()) {
    if (text[0] == 'T') {
      // A second "T" makes the text invalid.
      if (in_time) return std::nullopt;
      in_time = true;
      text.remove_prefix(1);
      continue;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // A number that reaches the end of the text has no unit, and reading *end would go past the
    // view.
    if (error != std::errc() || end == text.data() + text.size() || value < 0)
      return std::nullopt;
    const char unit = *end;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    double scale = 0;
    // "M" means months before the "T" and minutes after it, so each unit is tied to its side.
    if (!in_time && unit == 'Y') scale = 365 * 86400.0;
    else if (!in_time && unit == 'M') scale = 30 * 86400.0;
    else if (!in_time && unit == 'W') scale = 7 * 86400.0;
    else if (!in_time && unit == 'D') scale = 86400.0;
    else if (in_time && unit == 'H') scale = 3600.0;
    else if (in_time && unit == 'M') scale = 60.0;
    else if (in_time && unit == 'S') scale = 1.0;
    else return std::nullopt;
    seconds += value * scale;
    any = true;
  }
  // "P" and "PT" hold no number and are refused. The negated comparison also turns away NaN.
  if (!any || !(seconds < 1e12)) return std::nullopt;
  return seconds;
}

}  // namespace zephyra

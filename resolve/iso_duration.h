// ISO 8601 durations as DASH writes them ("PT1H2M3.5S", "P1DT2H").
#pragma once

#include <optional>
#include <string_view>

namespace zephyra {

// Seconds; nullopt for a text that is no duration. Years and months count 365 and 30 days.
std::optional<double> iso_duration_seconds(std::string_view text);

}  // namespace zephyra

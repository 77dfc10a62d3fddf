// The settings dialog's entry of the speed limit: whole KB/s (of 1024 bytes), 0 or nothing for
// none, at most a GiB a second, where a limit no longer limits anything a line carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zephyra {

inline constexpr int32_t kSpeedLimitMostKb = 1048576;

// The KB/s the entry's text stands for; nullopt for anything but digits or a number above
// kSpeedLimitMostKb.
std::optional<int32_t> speed_limit_entry(std::string_view text);

}  // namespace zephyra

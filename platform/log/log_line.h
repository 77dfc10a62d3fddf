// One line of the log: the time (UTC, to the millisecond), the level, where and what. Control
// bytes become spaces, so an event is always exactly one line whatever text it carries.
#pragma once

#include <string>
#include <string_view>

#include "platform/log/log.h"

namespace zephyra::log {

// "2026-12-16T14:41:20.123Z warn  resolve: swallowed: bad_alloc\n"
std::string format_line(Level level, std::string_view where, std::string_view what);

}  // namespace zephyra::log

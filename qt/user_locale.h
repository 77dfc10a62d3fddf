// The user's number format, as the core's texts take it.
#pragma once

#include <string>

namespace zephyra {

// The decimal separator of the user's locale (QLocale's default), as UTF-8.
std::string user_decimal_point();

}  // namespace zephyra

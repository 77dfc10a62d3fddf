// Whether an address is one the transport fetches at all: http and https only, as it follows
// redirects. Read from the address as asked for, so a failure can tell a bad address from a bad
// redirect.
#pragma once

#include <string_view>

namespace zephyra::inet {

// "http:" or "https:" in any case at the start.
bool fetched_scheme(std::string_view url);

}  // namespace zephyra::inet

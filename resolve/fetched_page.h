// A page fetch as the readers of other sites use it: handed in, so they never reach the network
// by themselves and tests can count what they ask.
#pragma once

#include <functional>
#include <string>

#include "talvik_proc/fetch.h"

namespace zephyra {

using PageFetch = std::function<FetchedText(const std::string& address)>;

}  // namespace zephyra

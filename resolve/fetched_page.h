// A page fetch as the readers of other sites use it: handed in, so they never reach the network
// by themselves and tests can count what they ask.
#pragma once

#include <functional>
#include <string>

#include "talvik_proc/fetch.h"

namespace zephyra {

using PageFetch = std::function<FetchedText(const std::string& address)>;

// A playlist fetched from the network, read no further than a playlist may be long: a server
// sending gigabytes fills no memory.
FetchedText fetch_playlist(const std::string& address);

}  // namespace zephyra

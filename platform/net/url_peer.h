// The host and port an address leads to, as libcurl parses it: one parser for every place that
// compares or counts peers, so "http://h/" and "http://h:80/" are the same peer everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zephyra::inet {

struct UrlPeer {
  std::string host;  // as written (an IPv6 literal keeps its brackets)
  std::string port;  // the scheme's port when the address gives none
};

// Nothing when the address does not parse or names no host.
std::optional<UrlPeer> url_peer(std::string_view url);

}  // namespace zephyra::inet

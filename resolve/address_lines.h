// Addresses handed to the window other than through the entry (pasted, dropped): which lines
// are addresses, of the video site or any other http(s) address. Those are queued as if typed
// and sent with Download; the others are ignored and told, never searched for as keywords.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "resolve/video_site.h"

namespace zephyra {

// Plain text, or a text/uri-list, whose lines starting with "#" are comments (RFC 2483).
enum class LinesKind { plain_text, uri_list };

struct AddressLines {
  std::vector<std::string> addresses;  // in the order given, each once, ready for dl_file
  std::vector<std::string> ignored;    // the other lines with text, trimmed, in order
};

// The line (trimmed) is an address on the site's host or domain, or a host under the domain:
// http or https (or no scheme at all), no user part, no blank inside.
bool is_site_address(const VideoSite& site, std::string_view line);

// The lines of `text` (CR, LF or CR LF) sorted into addresses (the site's, and other sites'
// http(s) addresses: is_input_address) and the rest; blank lines, and a uri-list's comments, are
// neither. A site address without a scheme gets "http://".
AddressLines address_lines(const VideoSite& site, std::string_view text, LinesKind kind);

}  // namespace zephyra

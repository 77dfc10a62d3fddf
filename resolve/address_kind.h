// What a text typed, pasted, dropped, handed over or given as an argument names: an address of
// the video site, an http(s) address of any other site, or words to search the site for.
#pragma once

#include <string>
#include <string_view>

#include "resolve/video_site.h"

namespace zephyra {

enum class AddressKind { site, other, keyword };

// The entry's written rule first: a text naming the site's domain is the site's. Then an http or
// https address (is_input_address) is another site's; anything else is a keyword.
AddressKind address_kind(const VideoSite& site, std::string_view text);

// A text handed in (typed, pasted, an argument) that is an http(s) address: "http://" or
// "https://" (any case), a host, no user part, no blank or control byte inside.
bool is_input_address(std::string_view text);

}  // namespace zephyra

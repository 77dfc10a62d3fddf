// The id of a video known only by its address (another site's file, playlist or manifest): it
// names the sidecar and keys the history, so it is made of safe characters and stays the same
// for the same address.
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

// "u" and the 16 hex digits of the address's 64-bit FNV-1a hash.
std::string address_id(std::string_view address);

// The id the history and an archive know a video by: address_id for an http(s) address (a
// video of another site, listed by its address), else the text itself (the site's video id).
std::string history_id(std::string_view id_or_address);

}  // namespace zephyra

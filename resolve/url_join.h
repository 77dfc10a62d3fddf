// Addresses found in playlists, manifests and pages are relative to the text that held them:
// they are made absolute the way RFC 3986 (section 5.2) says, so every reader resolves alike.
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

// `reference` made absolute against `base` (itself absolute), its fragment dropped; empty when
// the base has no scheme.
std::string join_url(std::string_view base, std::string_view reference);

// An http or https address with a host: the only kind the readers hand on.
bool is_web_address(std::string_view url);

}  // namespace zephyra

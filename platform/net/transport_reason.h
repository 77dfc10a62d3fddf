// Why a transfer failed, in the user's words, when the transport knows more than "can't be
// reached": a user who sees the cause can mend it (trust a certificate, fix a proxy setting).
#pragma once

#include <string>
#include <string_view>

namespace zephyra::inet {

// `code` is libcurl's result, `detail` its error buffer, `url` the address asked for. Empty when
// the failure says nothing beyond the caller's own words (a refused connection to the server).
std::string transport_reason(int code, std::string_view detail, std::string_view url);

// What an address of a scheme other than http or https is told, before anything redirected.
inline constexpr std::string_view kNotFetchedScheme = "the address is not http or https: its scheme is not one we fetch";

// True when the failure `code` may pass by itself, so trying again later is worth it: a refused
// connection, an unknown name, no answer in time, a cut. A distrusted certificate, a proxy that
// refuses or a redirect loop stay until the user mends them.
bool transport_may_pass(int code);

}  // namespace zephyra::inet

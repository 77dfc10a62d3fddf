// Why a transfer failed, in the user's words, when the transport knows more than "can't be
// reached": a user who sees the cause can mend it (trust a certificate, fix a proxy setting).
#pragma once

#include <string>
#include <string_view>

namespace zephyra::inet {

// `code` is libcurl's result, `detail` its error buffer, `url` the address asked for. Empty when
// the failure says nothing beyond the caller's own words (a refused connection to the server).
std::string transport_reason(int code, std::string_view detail, std::string_view url);

}  // namespace zephyra::inet

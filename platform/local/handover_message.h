// The handover's words on the wire: what a second start sends the running program, and its
// answer. A message is the header line, one address a line, and an empty line that ends it,
// so a sender that died midway is told from one that sent nothing:
//
//   zephyra-handover 1\n
//   http://www.youtube.com/watch?v=...\n
//   \n
//
// No address at all only asks the running window to come to the front. Everything is bounded,
// and a message that breaks any rule is refused as a whole: a peer is heard before it is trusted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra::handover {

inline constexpr std::string_view kHeader = "zephyra-handover 1";
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;  // header and terminator included
inline constexpr std::size_t kMaxAddressBytes = 4096;
inline constexpr std::size_t kMaxAddresses = 256;

// The running program's one-line answers.
inline constexpr std::string_view kTaken = "ok\n";
inline constexpr std::string_view kRefused = "refused\n";

// The message for `addresses`; nullopt when one is empty, too long, not UTF-8 or holds a
// control byte, or when there are too many for one message.
std::optional<std::string> format_message(const std::vector<std::string>& addresses);

// The addresses of a whole message; nullopt for anything else (another header, a missing end,
// bytes after it, an address format_message would not send, more than kMaxMessageBytes).
std::optional<std::vector<std::string>> parse_message(std::string_view bytes);

}  // namespace zephyra::handover

#include "platform/local/handover_message.h"

#include "text/utf8.h"

namespace zephyra::handover {
namespace {

// A line break inside an address would split it; the other controls have no place in one.
bool sendable(std::string_view address) {
  if (address.empty() || address.size() > kMaxAddressBytes || !is_valid_utf8(address)) return false;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> format_message(const std::vector<std::string>& addresses) {
  if (addresses.size() > kMaxAddresses) return std::nullopt;
  std::string message(kHeader);
  message += '\n';
  for (const std::string& address : addresses) {
    if (!sendable(address)) return std::nullopt;
    message += address;
    message += '\n';
  }
  message += '\n';
  if (message.size() > kMaxMessageBytes) return std::nullopt;
  return message;
}

std::optional<std::vector<std::string>> parse_message(std::string_view bytes) {
  if (bytes.size() > kMaxMessageBytes) return std::nullopt;
  std::vector<std::string> addresses;
  bool header_read = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;  // a line cut off
    const std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (!header_read) {
      if (line != kHeader) return std::nullopt;
      header_read = true;
    } else if (line.empty()) {
      // The end: nothing may follow it.
      if (at != bytes.size()) return std::nullopt;
      return addresses;
    } else {
      if (!sendable(line) || addresses.size() == kMaxAddresses) return std::nullopt;
      addresses.emplace_back(line);
    }
  }
  return std::nullopt;  // no empty line: the sender stopped midway
}

}  // namespace zephyra::handover

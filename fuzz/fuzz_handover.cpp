// The handover message a second start sends: any bytes are either refused or read as addresses
// that format back to exactly those bytes.
#include <string>

#include "fuzz_input.h"
#include "platform/local/handover_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  namespace handover = zephyra::handover;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto addresses = handover::parse_message(bytes);
  if (!addresses) return 0;
  require(addresses->size() <= handover::kMaxAddresses, "at most kMaxAddresses");
  for (const std::string& address : *addresses)
    require(!address.empty() && address.size() <= handover::kMaxAddressBytes &&
                address.find('\n') == std::string::npos,
            "every address is one bounded line");
  require(handover::format_message(*addresses) == bytes, "what is read formats back to its bytes");
  return 0;
}

// The handover's wire format: what is sent is read back whole, and everything else (a cut or
// padded message, another header, oversized or control-laden lines) is refused as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/local/handover_message.h"

namespace zephyra::handover {
namespace {

// Header line with its break. Address lines follow, one per line, and an empty line ends the
// message.
const std::string kHead = std::string(kHeader) + "\n";

TEST(HandoverMessage, WhatIsSentIsReadBack) {
  // An empty list is a message too. The last two cases sit exactly on the address length and count
  // limits, which are both inclusive.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"http://www.youtube.com/watch?v=tY5-uI3oPas"},
      {"http://a/watch?v=1", "youtube.com/watch?v=2", "http://a/results?search_query=%C5%81"},
      {"http://a/watch?v=Łódź"},
      {std::string(kMaxAddressBytes, 'a')},
      std::vector<std::string>(kMaxAddresses, "http://a/watch?v=x"),
  };
  for (const auto& addresses : cases) {
    SCOPED_TRACE(addresses.size());
    const auto message = format_message(addresses);
    // Stops the test here on failure, since the lines below dereference the optional.
    ASSERT_TRUE(message.has_value());
    EXPECT_LE(message->size(), kMaxMessageBytes);
    EXPECT_EQ(parse_message(*message), addresses);
  }
}

TEST(HandoverMessage, AddressesThatCantBeSentAreRefused) {
  // The zero-byte case gives its length, 9 + 1 + 1 = 11, because a plain literal would end at the
  // zero and leave a valid address.
  const std::vector<std::vector<std::string>> cases = {
      {""},
      {"http://a/watch?v=1\nhttp://b/"},
      {"http://a/\r"},
      {std::string("http://a/\0b", 11)},
      {"http://a/\x7f"},
      {"http://a/\xff\xfe"},
      {std::string(kMaxAddressBytes + 1, 'a')},
      std::vector<std::string>(kMaxAddresses + 1, "http://a/watch?v=x"),
      // Each fits, the whole does not.
      std::vector<std::string>(kMaxAddresses, std::string(kMaxAddressBytes, 'a')),
  };
  for (const auto& addresses : cases) {
    // Cut to 40 bytes, as an address here can be longer than the limit.
    SCOPED_TRACE(addresses.empty() ? std::string() : addresses.front().substr(0, 40));
    EXPECT_EQ(format_message(addresses), std::nullopt);
  }
}

TEST(HandoverMessage, MalformedMessagesAreRefused) {
  struct Case {
    // The bytes are a std::string so that a case can carry a zero byte.
    const char* what;
    std::string bytes;
  };
  // In "not UTF-8", 0xC3 opens a two-byte sequence that 0x28 can't continue. In "two ends", the
  // first empty line already ends the message, so the second is surplus.
  const std::vector<Case> cases = {
      {"nothing", ""},
      {"only the header", kHead},
      {"header without its break", std::string(kHeader)},
      {"cut in an address", kHead + "http://a/watch?v=1"},
      {"no end line", kHead + "http://a/watch?v=1\n"},
      {"bytes after the end", kHead + "http://a/\n\nhttp://b/\n"},
      {"two ends", kHead + "\n\n"},
      {"another version", "zephyra-handover 2\n\n"},
      {"header in other case", "Zephyra-Handover 1\n\n"},
      {"CR LF lines", std::string(kHeader) + "\r\nhttp://a/\r\n\r\n"},
      {"a control byte", kHead + "http://a/\x01\n\n"},
      {"a zero byte", kHead + std::string("http://a/\0\n\n", 12)},
      {"not UTF-8", kHead + "http://a/\xc3\x28\n\n"},
      {"an address too long", kHead + std::string(kMaxAddressBytes + 1, 'a') + "\n\n"},
      {"too many addresses", [] {
         std::string m = kHead;
         // The <= writes one address more than the limit.
         for (std::size_t i = 0; i <= kMaxAddresses; ++i) m += "http://a/\n";
         // Ended properly, so a missing end line isn't the cause of refusal.
         return m + "\n";
       }()},
      {"over the size limit", kHead + std::string(kMaxMessageBytes, '\n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty list would not pass here: it differs from nullopt.
    EXPECT_EQ(parse_message(c.bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace zephyra::handover

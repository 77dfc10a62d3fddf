// Hex digits both ways: keys and digests are written as hex, URL escapes read two digits.
#include "text/hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zephyra {
namespace {

using namespace std::string_literals;

TEST(ToHex, TwoDigitsAByteHighHalfFirst) {
  struct Row {
    std::string bytes;
    std::string lower;
    std::string upper;
  } rows[] = {
      {"", "", ""},
      {"\0"s, "00", "00"},
      {"\x0A\xA0", "0aa0", "0AA0"},
      {"\x7F\x80\xFF", "7f80ff", "7F80FF"},  // bytes above 0x7F are negative chars here
      {"Az", "417a", "417A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lower);
    EXPECT_EQ(to_hex(row.bytes), row.lower);
    EXPECT_EQ(to_hex(row.bytes, HexCase::upper), row.upper);
  }
}

TEST(FromHex, DigitsOfEitherCaseOrNothing) {
  struct Row {
    std::string hex;
    std::optional<std::string> bytes;
  } rows[] = {
      {"", ""s},
      {"00ff", "\0\xFF"s},
      {"aBcD", "\xAB\xCD"s},
      {"7F80", "\x7F\x80"s},
      {"abc", std::nullopt},    // odd length
      {"0g", std::nullopt},     // past 'f'
      {"0G", std::nullopt},
      {" 0", std::nullopt},     // no blanks
      {"0x", std::nullopt},
      {"\xC1" "1", std::nullopt},  // a byte above ASCII
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hex);
    EXPECT_EQ(from_hex(row.hex), row.bytes);
  }
}

TEST(FromHex, UndoesToHexForEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(from_hex(to_hex(all)), all);
  EXPECT_EQ(from_hex(to_hex(all, HexCase::upper)), all);
}

TEST(HexPairValue, DigitsOfBothCases) {
  struct Row {
    char high;
    char low;
    int expected;
  };
  const std::vector<Row> rows = {
      {'0', '0', 0x00}, {'4', '1', 0x41}, {'f', 'F', 0xFF}, {'A', 'b', 0xAB}, {'9', 'a', 0x9A},
      // Neighbours of the digit ranges and bytes above ASCII are not digits.
      {'g', '0', 0}, {'0', 'G', 0}, {'/', '1', 0}, {'1', ':', 0}, {'@', '1', 0}, {'1', '`', 0},
      {'\xC1', '1', 0}, {'1', '\xE1', 0}, {'z', 'z', 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE((std::string{row.high, row.low}));
    EXPECT_EQ(hex_pair_value(row.high, row.low), row.expected);
  }
}

}  // namespace
}  // namespace zephyra

// UTF-8 checks and cuts: page texts are checked whole, and the limits counted in characters
// never split a sequence.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zephyra {
namespace {

const std::string e_acute = "\xC3\xA9";          // 2 bytes
const std::string cjk = "\xE6\x98\xA0";          // 3 bytes
const std::string emoji = "\xF0\x9F\x98\x80";    // 4 bytes

TEST(Utf8, ValidityOfWellAndBadlyFormedTexts) {
  struct Row {
    std::string text;
    bool valid;
  } rows[] = {
      {"", true},
      {"plain ascii", true},
      {"caf" + e_acute + cjk + emoji, true},
      {std::string("a\0b", 3), true},
      {"\xF4\x8F\xBF\xBF", true},     // U+10FFFF
      {"\xEF\xBF\xBD", true},         // U+FFFD
      {"\xC3\x28", false},            // lead without continuation
      {"\x80", false},                // stray continuation
      {"\xC0\xAF", false},            // overlong "/"
      {"\xE0\x80\xAF", false},        // overlong "/"
      {"\xED\xA0\x80", false},        // surrogate
      {"\xF4\x90\x80\x80", false},    // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"ok\xE6\x98", false},          // cut at the end
      {"latin-1 caf\xE9", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(is_valid_utf8(row.text), row.valid);
  }
}

TEST(Utf8, PrefixCountsCharactersAndByteCutKeepsSequencesWhole) {
  const std::string mixed = "a" + e_acute + cjk + emoji + "z";  // 5 characters, 11 bytes
  EXPECT_EQ(utf8_length(mixed), 5u);
  EXPECT_EQ(utf8_prefix(mixed, 0), "");
  EXPECT_EQ(utf8_prefix(mixed, 3), "a" + e_acute + cjk);
  EXPECT_EQ(utf8_prefix(mixed, 5), mixed);
  EXPECT_EQ(utf8_prefix(mixed, 50), mixed);

  EXPECT_EQ(utf8_cut_bytes(mixed, 11), mixed);
  EXPECT_EQ(utf8_cut_bytes(mixed, 10), "a" + e_acute + cjk + emoji);
  EXPECT_EQ(utf8_cut_bytes(mixed, 9), "a" + e_acute + cjk);  // inside the emoji
  EXPECT_EQ(utf8_cut_bytes(mixed, 5), "a" + e_acute);         // inside the CJK letter
  EXPECT_EQ(utf8_cut_bytes(mixed, 2), "a");
  EXPECT_EQ(utf8_cut_bytes(mixed, 0), "");
}

}  // namespace
}  // namespace zephyra

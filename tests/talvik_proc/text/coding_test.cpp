/*
 * Checks the text helpers that escape and unescape URL text byte by byte and that drop HTML tags.
 * Most tests walk a table of input and expected output; one sends every byte value through
 * url_encode and back through url_decode. Rows with a zero byte carry the s suffix, since a plain
 * literal would end at that byte.
 */
#include "talvik_proc/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephyra {
namespace {

using namespace std::string_literals;

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(PercentEscape, UpperCaseHighHalfFirst) {
  const std::vector<std::pair<unsigned char, std::string>> rows = {
      {0x00, "%00"}, {0x0A, "%0A"}, {0xA0, "%A0"}, {0x2D, "%2D"}, {0xAB, "%AB"}, {0xFF, "%FF"},
  };
  for (const auto& [byte, expected] : rows) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(percent_escape(byte), expected);
  }
}

// Only ASCII letters, digits and the underscore pass unchanged here; a space becomes '+', and even
// '-', '.' and '~' are escaped.
TEST(UrlEncode, Table) {
  const Pairs rows = {
      {"a b_C-1.x", "a+b_C%2D1%2Ex"},
      {"\xC3\xA9", "%C3%A9"},
      {"AZaz09_", "AZaz09_"},
      {"~+%&=/", "%7E%2B%25%26%3D%2F"},
      {"  ", "++"},
      {"\0\x7F\x80"s, "%00%7F%80"},
      {"", ""},
  };
  for (const auto& [in, expected] : rows) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(url_encode(in), expected);
  }
}

// An escape with two characters behind it is used up whole, and bad digits give a zero byte: in
// '%%41' the first '%' takes '%4', leaving '1'. Decoding runs once, so '%25%32%30' ends as '%20',
// not as a space.
TEST(UrlDecode, Table) {
  const Pairs rows = {
      {"a+b%2Fc%3d", "a b/c="},
      {"%41%42", "AB"},
      {"%zz", "\0"s},
      {"%2z", "\0"s},
      {"%zzA", "\0A"s},
      {"%C3%a9", "\xC3\xA9"},
      {"caf\xC3\xA9+", "caf\xC3\xA9 "},
      {"%2B+%2b", "+ +"},
      {"%%41", "\0"s "1"},
      {"%25%32%30", "%20"},
      {"", ""},
      // A cut-off escape at the end stays as written.
      {"%", "%"},
      {"a%", "a%"},
      {"a%4", "a%4"},
      {"a%+", "a%+"},
      {"%41%", "A%"},
  };
  for (const auto& [in, expected] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(url_decode(in), expected);
  }
}

TEST(UrlDecode, UndoesEncodeForEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string encoded = url_encode(all);
  EXPECT_EQ(url_decode(encoded), all);
}

// A '<' drops everything up to the next '>', or to the end of the text when none follows. Tags
// don't nest: in '<<a>b' the second '<' goes with the first.
TEST(StripTags, Table) {
  const Pairs rows = {
      {"<b>Hi</b> there", "Hi there"},
      {"a > b", "a > b"},
      {"a <b", "a "},
      {"<a href=\"x\">Title <i>1</i></a>", "Title 1"},
      {"<a>>b", ">b"},
      {"a>>b", "a>>b"},
      {"<<a>b", "b"},
      {"<>", ""},
      {"x<a>y<b", "xy"},
      {"no tags", "no tags"},
      {"", ""},
  };
  for (const auto& [in, expected] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(strip_tags(in), expected);
  }
}

}  // namespace
}  // namespace zephyra

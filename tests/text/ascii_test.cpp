// ASCII case folding: header names and page markers compare without case, and folding must leave
// every byte but the 52 letters alone, so positions and UTF-8 survive it.
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace zephyra {
namespace {

using namespace std::string_literals;

TEST(AsciiFold, OnlyTheLettersChange) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string lower = all;
  std::string upper = all;
  fold_lower(lower);
  fold_upper(upper);
  ASSERT_EQ(lower.size(), all.size());
  ASSERT_EQ(upper.size(), all.size());
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const bool upper_letter = b >= 'A' && b <= 'Z';
    const bool lower_letter = b >= 'a' && b <= 'z';
    EXPECT_EQ(static_cast<unsigned char>(lower[b]), upper_letter ? b + 32 : b);
    EXPECT_EQ(static_cast<unsigned char>(upper[b]), lower_letter ? b - 32 : b);
  }
  EXPECT_EQ(ascii_lowered("Caf\xC3\x89 MP4"), "caf\xC3\x89 mp4");  // the É stays as it was
}

TEST(AsciiCompare, EqualsAndPrefixIgnoringCase) {
  struct Row {
    std::string text;
    std::string other;
    bool equal;
    bool starts;
  } rows[] = {
      {"Content-Length", "content-length", true, true},
      {"CONTENT-TYPE", "content-type", true, true},
      {"content-type", "content-typ", false, true},
      {"content-typ", "content-type", false, false},   // shorter than the prefix
      {"", "", true, true},
      {"bytes 0-1/2", "", false, true},
      {"@[`{", "`{@[", false, false},                   // neighbours of the letters don't fold
      {"\xC3\xA9", "\xC3\x89", false, false},           // é and É are not ASCII letters
      {"ETag\0x"s, "etag\0X"s, true, true},             // a zero byte is compared like any other
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + " / " + row.other);
    EXPECT_EQ(iequals(row.text, row.other), row.equal);
    EXPECT_EQ(iequals(row.other, row.text), row.equal);
    EXPECT_EQ(istarts_with(row.text, row.other), row.starts);
  }
}

TEST(AsciiClasses, DigitsAndLettersOnly) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char c = static_cast<char>(b);
    const bool digit = b >= '0' && b <= '9';
    const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    EXPECT_EQ(is_ascii_digit(c), digit);
    EXPECT_EQ(is_ascii_alnum(c), digit || letter);
  }
}

}  // namespace
}  // namespace zephyra

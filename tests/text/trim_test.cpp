// Trimming header values and stored lines: only the padding at both ends goes.
#include "text/trim.h"

#include <gtest/gtest.h>

#include <string>

namespace zephyra {
namespace {

TEST(Trim, PaddingAtBothEndsOnly) {
  struct Row {
    std::string text;
    std::string whitespace;  // trimmed of kWhitespace
    std::string blanks;      // trimmed of kBlanks
  } rows[] = {
      {"", "", ""},
      {" \t\r\n", "", "\r\n"},
      {"  42  ", "42", "42"},
      {"\tbytes 0-1/2\r\n", "bytes 0-1/2", "bytes 0-1/2\r\n"},
      {"a b\tc", "a b\tc", "a b\tc"},  // inner padding stays
      {"\r\nx", "x", "\r\nx"},
      {"\vx\f", "\vx\f", "\vx\f"},    // vertical tab and form feed are no padding here
      {"\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x"},  // nor a no-break space
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(trim(row.text), row.whitespace);
    EXPECT_EQ(trim(row.text, kBlanks), row.blanks);
  }
}

}  // namespace
}  // namespace zephyra

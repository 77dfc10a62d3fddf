// Names from web pages printed to a terminal: nothing in them may act as a terminal command.
#include <gtest/gtest.h>

#include "cli/terminal_text.h"

namespace zephyra::cli {
namespace {

TEST(TerminalText, UnprintableBytesAreEscaped) {
  const struct Row {
    std::string in;
    std::string out;
  } rows[] = {
      {"plain name (2).mp4", "plain name (2).mp4"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"tab\tline\nback\b\r del\x7f", "tab\\x09line\\x0aback\\x08\\x0d del\\x7f"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"caf\xC3\xA9 \xE6\x98\xA0 \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xE6\x98\xA0 \xF0\x9F\x8E\xAC"},
      {"c1 csi \xC2\x9B" "2J nbsp \xC2\xA0", "c1 csi \\xc2\\x9b2J nbsp \xC2\xA0"},
      {"bad \xFF\xC3 cut \xE6\x98", "bad \\xff\\xc3 cut \\xe6\\x98"},
      {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.out);
    EXPECT_EQ(terminal_text(row.in), row.out);
  }
}

}  // namespace
}  // namespace zephyra::cli

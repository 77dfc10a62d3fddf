// The line splitter of the stored files: the sidecar and the stored queue read their lines by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/lines.h"

namespace zephyra {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, LinesEndAtCrLfOrTheirPair) {
  struct Row {
    std::string text;
    Lines lines;
  } rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR are two breaks, not one pair
      {"a\r\n\nb", {"a", "", "b"}},
      {"\r\na", {"", "a"}},
      {"a b\tc\r\n", {"a b\tc"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(split_lines(row.text), row.lines);
  }
}

TEST(SplitLines, StopsAfterTheLinesAskedFor) {
  struct Row {
    std::string text;
    std::size_t max_lines;
    Lines lines;
  } rows[] = {
      {"a\r\nb\r\nc", 2, {"a", "b"}},
      {"a\r\nb", 5, {"a", "b"}},
      {"\r\n\r\n\r\n", 2, {"", ""}},
      {"a\nb", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(split_lines(row.text, row.max_lines), row.lines);
  }
}

}  // namespace
}  // namespace zephyra

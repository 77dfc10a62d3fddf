/*
 * Checks find_between_last, which searches from the end of the text, and reverse_string, which
 * turns a string round in place. The search acts as if text and markers were reversed, so the
 * start marker stands to the right of the result and the end marker to the left. The result comes
 * back in its normal reading order.
 */
#include "talvik_proc/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephyra {
namespace {

TEST(FindBetweenLast, Forms) {
  struct Row {
    const char* what;
    std::string text;
    std::string start;
    std::string end;
    std::string fallback;
    std::string expected;
  };
  // With '.' as the end marker the result is what follows the last dot, 'flv'; as the start marker
  // it is what precedes that dot, 'c:\v\a.b'.
  const std::string path = "c:\\v\\a.b.flv";
  const std::vector<Row> rows = {
      {"folder of a path", path, "\\", "", "", "c:\\v"},
      {"extension", path, "", ".", "", "flv"},
      {"name without extension", path, ".", "", "", "c:\\v\\a.b"},
      {"folder, no separator", "a.flv", "\\", "", "", ""},
      {"extension, no dot", "name", "", ".", "", ""},
      {"default is not reversed", "name", "", ".", "abc", "abc"},
      {"found but empty is not the default", "name.", "", ".", "dflt", ""},
      {"marker first: empty folder", "/a", "/", "", "dflt", ""},
      {"between the last two markers", "a[b][c]d", "]", "[", "", "c"},
      {"longer markers, reversed with the text", "a<b>c<b>d", "<b>", "", "", "a<b>c"},
      {"longer end marker", "a::b::c", "", "::", "", "c"},
      {"letter case ignored, kept in result", "Dir/File.MP4", "", ".mp4", "", ""},
      {"letter case of the result kept", "x.Y/Z.Mp4", "", ".", "", "Mp4"},
      {"empty text", "", ".", "", "dflt", "dflt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both markers must match whole and letter case is ignored; the next test varies these flags.
    EXPECT_EQ(find_between_last(row.text, row.start, true, row.end, true, false, row.fallback),
              row.expected);
  }
}

TEST(FindBetweenLast, FlagsApplyToReversedSearch) {
  // Restart off: the reversed marker 'ba' completes over the gap of 'b-a'.
  EXPECT_EQ(find_between_last("x-a-b", "ab", false, "", false, false, "-"), "x-");
  // With restart on, the '-' between 'a' and 'b' breaks the marker, so this '-' is the fallback
  // and not a character of the text.
  EXPECT_EQ(find_between_last("x-a-b", "ab", true, "", false, false, "-"), "-");
  EXPECT_EQ(find_between_last("x.MP4", ".mp4", true, "", false, true, "-"), "-");
  EXPECT_EQ(find_between_last("x.MP4", ".mp4", true, "", false, false, "-"), "x");
}

TEST(ReverseString, ReversesInPlace) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"},
      {std::string("a\0\xFF", 3), std::string("\xFF\0a", 3)},
  };
  for (const auto& [in, expected] : rows) {
    SCOPED_TRACE(in);
    // The rows are const and reverse_string changes its argument, so each row works on a copy.
    std::string text = in;
    reverse_string(text);
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
}  // namespace zephyra

/*
 * Checks replace_all, which changes a string in place, and safe_file_name, which returns a cleaned
 * copy of a name. Replacement goes from left to right over the original text: occurrences don't
 * overlap, and text just put in is not searched again.
 */
#include "talvik_proc/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephyra {
namespace {

struct Row {
  const char* what;
  std::string text;
  std::string pattern;
  std::string replacement;
  bool ignore_case;
  std::string expected;
};

// Two rows show that new text is not searched again: 'a' to 'aa' turns 'aaa' into six letters and
// stops, and 'ab' to 'b' turns 'aab' into 'ab', though that is the pattern once more. An empty
// pattern changes nothing.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"entity to a space", "A &AMP; B", "&amp;", " ", true, "A   B"},
      {"suffix removed", "Song - YouTube", "- youtube", "", true, "Song "},
      {"no overlap", "aaa", "aa", "X", false, "Xa"},
      {"no overlap, four", "aaaa", "aa", "X", false, "XX"},
      {"case kept when not ignoring", "A &AMP; B", "&amp;", " ", false, "A &AMP; B"},
      {"other text keeps its case", "aBc-ABC-abc", "b", "_", true, "a_c-A_C-a_c"},
      {"empty pattern", "abc", "", "X", false, "abc"},
      {"empty pattern, ignore case", "abc", "", "X", true, "abc"},
      {"empty replacement deletes", "a-b--c-", "-", "", false, "abc"},
      {"growing replacement shifts later ones", "a-b-c", "-", "<->", false, "a<->b<->c"},
      {"shrinking replacement shifts later ones", "a<->b<->c", "<->", "-", false, "a-b-c"},
      {"replacement holding the pattern", "aaa", "a", "aa", false, "aaaaaa"},
      {"replacement making a new occurrence", "aab", "ab", "b", false, "ab"},
      {"pattern is the whole text", "abc", "ABC", "x", true, "x"},
      {"pattern longer than the text", "ab", "abc", "x", false, "ab"},
      {"no occurrence", "abc", "d", "x", true, "abc"},
      {"empty text", "", "a", "x", true, ""},
      {"only ASCII letters fold", "\xC9-\xE9", "\xE9", "e", true, "\xC9-e"},
  };
  return table;
}

TEST(ReplaceAll, Table) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    std::string text = row.text;
    replace_all(text, row.pattern, row.replacement, row.ignore_case);
    EXPECT_EQ(text, row.expected);
  }
}

// Pattern 'abc' and replacement 'a' are views into the very string being changed. The result 'aa'
// needs both as they read at the call, so they must not be read from the text once it has been
// altered.
TEST(ReplaceAll, ArgumentsViewingTheText) {
  std::string text = "abcabc";
  replace_all(text, std::string_view(text).substr(0, 3), std::string_view(text).substr(3, 1),
              false);
  EXPECT_EQ(text, "aa");
}

TEST(SafeFileName, RemovesForbiddenAndBlanksControls) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"What? A/B: \"C\" <D>|E*", "What AB C DE"},
      {"a\\b/c?d*e:f>g<h\"i|j", "abcdefghij"},
      {"\\/?*:><\"|", ""},
      {" .tab\there. ", " .tab here. "},
      {"\x1b[31mred\x07\b\x7f", " [31mred   "},
      {std::string("a\0b\r\nc\x1f", 7), "a b  c "},
      {"\xC2\x9B\x80 kept", "\xC2\x9B\x80 kept"},
      {"caf\xC3\xA9 & co; [1] (2)", "caf\xC3\xA9 & co; [1] (2)"},
      {"", ""},
  };
  for (const auto& [in, expected] : table) {
    SCOPED_TRACE(in);
    EXPECT_EQ(safe_file_name(in), expected);
  }
}

}  // namespace
}  // namespace zephyra

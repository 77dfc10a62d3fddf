/*
 * Pins down how find_between cuts out the text behind a start marker and before an end marker:
 * matching with and without restart, letter case, the fallback, and the position that is handed in
 * and changed. Tables of Row go through check_rows, which runs each search in the positional and
 * the named form and expects the same answer from both. The position tests call find_between
 * directly and check the result together with the changed variable. Positions count from 1, and a
 * hit sets the position to the first character of the result.
 */
#include "talvik_proc/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephyra {
namespace {

// The fields follow the argument order of find_between, then the expected result. Rows are filled
// by position, so two neighbouring strings or bools that are swapped still compile.
struct Row {
  const char* what;
  std::string text;
  std::string start;
  // When true, a character that breaks a partly matched marker drops the match, so 'ab' is not
  // found in 'a-b-x'. When false, the marker's characters need only come in order, and the result
  // begins behind the last one: '-x'.
  bool restart_start;
  std::string end;
  bool restart_end;
  bool case_sensitive;
  // Returned when a marker that was given is not found. Markers found with nothing between them
  // give an empty string instead.
  std::string fallback;
  std::string expected;
};

void check_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(find_between(row.text, row.start, row.restart_start, row.end, row.restart_end,
                           row.case_sensitive, row.fallback),
              row.expected);
    // The named form is the same search.
    const Between named{.start = row.start,
                        .end = row.end,
                        .restart_start = row.restart_start,
                        .restart_end = row.restart_end,
                        .case_sensitive = row.case_sensitive,
                        .otherwise = row.fallback};
    // Both forms are held to the same expected value: a row that fails here but not above means
    // that the named form has drifted from the positional one.
    EXPECT_EQ(find_between(row.text, named), row.expected);
  }
}

// An empty marker leaves its side open: the result then begins at the first character or runs to
// the last. To get the whole text when the end marker is missing, a caller passes the text itself
// as the fallback. A start marker cut short leaves its rest in the result, as '<title' does in
// '>Hi'.
TEST(FindBetween, CallerForms) {
  check_rows({
      {"after the first X", "watch?v=AbC&list=x", "?v=", true, "", false, false, "", "AbC&list=x"},
      {"after X, none there", "watch?list=x", "?v=", true, "", false, false, "", ""},
      {"before a one-char X", "AbC&list=x", "", false, "&", false, false, "", "AbC"},
      {"before X, none, whole text", "AbC", "", false, "&", false, false, "AbC", "AbC"},
      {"before a longer X", "Title - YouTube", "", false, " - ", true, false, "", "Title"},
      {"between A and B", "a<TITLE>Hi</title>b", "<title", true, "</title", true, false, "",
       ">Hi"},
      {"between A and one-char B", "x=\"v1\" y", "=\"", true, "\"", false, false, "", "v1"},
      {"sentinel default", "no links", "href=", true, "</a", true, false, "[end]", "[end]"},
  });
}

// In the row on folding above ASCII, the marker 0xE9 must pass over 0xC9 and match the last byte,
// which leaves an empty result; folding would give two bytes. The split literal in the row after
// it keeps 'b' from being read as one more hex digit.
TEST(FindBetween, LetterCase) {
  check_rows({
      {"upper text, lower marker", "watch?V=AbC", "?v=", true, "", false, false, "", "AbC"},
      {"lower text, upper marker", "watch?v=AbC", "?V=", true, "", false, false, "", "AbC"},
      {"end marker folded too", "[xY]", "[", true, "Y]", true, false, "", "x"},
      {"case-sensitive start", "watch?V=AbC", "?v=", true, "", false, true, "-", "-"},
      {"case-sensitive end", "[xy]", "[", true, "Y]", true, true, "-", "-"},
      {"case-sensitive exact", "[xY]", "[", true, "Y]", true, true, "-", "x"},
      // Only ASCII letters fold: Latin-1 E-acute upper and lower stay apart.
      {"no folding above ASCII", "\xC9t\xE9", "\xE9", true, "", false, false, "-", ""},
      {"byte above ASCII as marker", "a\xC9" "b\xFFz", "\xC9", true, "\xFF", false, false, "-",
       "b"},
  });
}

// The fallback 'dflt' tells a miss from an empty find: '[' at the very end of 'ab[' was found and
// gives an empty result, while '[' in an empty text was not and gives 'dflt'.
TEST(FindBetween, MissingAndEmpty) {
  check_rows({
      {"no start marker", "abc", "x", true, "", false, false, "dflt", "dflt"},
      {"no end after start", "abc[def", "[", true, "]", true, false, "dflt", "dflt"},
      {"end only before start", "]abc[def", "[", true, "]", true, false, "dflt", "dflt"},
      {"both empty: whole text", "a[b]c", "", false, "", false, false, "dflt", "a[b]c"},
      {"both empty on empty text", "", "", false, "", true, false, "dflt", ""},
      {"marker on empty text", "", "[", true, "", false, false, "dflt", "dflt"},
      {"adjacent markers", "a[]b", "[", true, "]", false, false, "dflt", ""},
      {"start marker at the very end", "ab[", "[", true, "", false, false, "dflt", ""},
      {"empty end with restart on", "k=value", "=", true, "", true, false, "dflt", "value"},
      {"start completes the text", "ab", "ab", true, "]", false, false, "dflt", "dflt"},
  });
}

// The end marker is sought only behind the character that completed the start marker.
TEST(FindBetween, EndSoughtBehindStart) {
  // In 'xaYaZ' the first 'a' completes the start marker and the search for the end begins at 'Y'.
  // In 'xa' the only 'a' is used up, so no end is found.
  check_rows({
      {"same marker twice", "xaYaZ", "a", true, "a", true, false, "-", "Y"},
      {"start char not reused", "xa", "a", true, "a", true, false, "-", "-"},
      {"spread end before start ignored", "a[b", "[", true, "ab", false, false, "-", "-"},
      {"end split over start", "<a<b", "<a", true, "a<b", true, false, "-", "-"},
  });
}

TEST(FindBetween, RestartFlags) {
  // For the end marker 'ab' in 'x1a2ab3', no restart takes the 'a' behind '1', passes over '2a'
  // and completes at 'b', so only 'b' is cut off: '1a2a'. With restart the '2' breaks that match,
  // the later 'ab' is found whole, and both its characters go: '1a2'.
  check_rows({
      // A counter only: after the false start 'aa' the third 'a' restarts at 2, then 'b' fails.
      {"aab in aaab passed over", "aaabZ", "aab", true, "", false, false, "-", "-"},
      {"aab found written out", "xaabZ", "aab", true, "", false, false, "-", "Z"},
      {"mismatch that is the first char", "aabZ", "ab", true, "", false, false, "-", "Z"},
      {"no restart: in order with gaps", "a-b-x", "ab", false, "", false, false, "-", "-x"},
      {"no restart: aab in aaab", "aaabZ", "aab", false, "", false, false, "-", "Z"},
      {"no restart: out of order", "ba-x", "ab", false, "", false, false, "-", "-"},
      {"restart: gaps break the marker", "a-b-x", "ab", true, "", false, false, "-", "-"},
      // Without restart only the completing character of the end marker is left out.
      {"spread end, no restart", "x1a2b3", "x", true, "ab", false, false, "-", "1a2"},
      {"whole end, restart", "x1a2ab3", "x", true, "ab", true, false, "-", "1a2"},
      {"whole end, no restart", "x1a2ab3", "x", true, "ab", false, false, "-", "1a2a"},
      {"spread end, restart", "x1a2b3", "x", true, "ab", true, false, "-", "-"},
      {"empty result before a long end", "[</a>", "[", true, "</a", true, false, "-", ""},
  });
}

TEST(FindBetween, PositionWalksThroughLinks) {
  const std::string page =
      "<A HREF=\"/watch?v=one\">First</a> <a href=\"/user/x\">u</a>"
      "<a href=\"/WATCH?V=Two&amp;f=1\">Second</A><a href=\"/watch?v=three\">Third";
  // Carried through the whole loop: each search begins where the previous result began. That lies
  // behind the start marker already used, so the same link is not found again.
  int64_t pos = 1;
  struct Step {
    std::string result;
    int64_t position;
  };
  // The first marker fills characters 10 to 18 with its path, so 'one' begins at 19. The '/user/x'
  // link breaks the marker and is passed over.
  const std::vector<Step> steps = {
      {"one\">First", 19},
      {"Two&amp;f=1\">Second", 75},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.result);
    EXPECT_EQ(find_between(page, "href=\"/watch?v=", true, "</a", true, false, "[end]", &pos),
              step.result);
    EXPECT_EQ(pos, step.position);
    // Position 19 is offset 18 in the string, hence the minus one.
    EXPECT_EQ(page.substr(static_cast<std::size_t>(pos - 1), step.result.size()), step.result);
  }
  // The third link has no end marker: the sentinel comes back and the position stays.
  EXPECT_EQ(find_between(page, "href=\"/watch?v=", true, "</a", true, false, "[end]", &pos),
            "[end]");
  EXPECT_EQ(pos, 75);
}

TEST(FindBetween, PositionArgument) {
  struct PosRow {
    const char* what;
    std::string text;
    std::string start;
    std::string end;
    int64_t position_in;
    std::string expected;
    int64_t position_out;
  };
  // A start marker must lie wholly at or behind the position: from 2 in 'abcabcX' the first 'abc'
  // is cut, the second fills 4 to 6, and the result begins at 7. On a miss the variable keeps the
  // value it came with, even one past the end.
  const std::vector<PosRow> rows = {
      {"from the start", "[a][b]", "[", "]", 1, "a", 2},
      {"from inside the first marker pair", "[a][b]", "[", "]", 2, "b", 5},
      {"on the second start", "[a][b]", "[", "]", 4, "b", 5},
      {"zero counts as 1", "[a][b]", "[", "]", 0, "a", 2},
      {"negative counts as 1", "[a][b]", "[", "]", -7, "a", 2},
      {"start marker cut by the position", "abcabcX", "abc", "", 2, "X", 7},
      {"miss keeps the position", "[a][b]", "(", ")", 3, "dflt", 3},
      {"past the end keeps the position", "[a]", "[", "]", 9, "dflt", 9},
      {"just past the end", "[a]", "[", "", 4, "dflt", 4},
      // An empty start marker is found at character 1 whatever the position; the end marker
      // is still sought from the position on.
      {"empty start marker", "a&b&c", "", "&", 3, "a&b", 1},
  };
  for (const PosRow& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh variable for each row, since find_between writes to it and the row's own value is
    // const.
    int64_t pos = row.position_in;
    EXPECT_EQ(find_between(row.text, row.start, true, row.end, true, false, "dflt", &pos),
              row.expected);
    EXPECT_EQ(pos, row.position_out);
  }
}

// What a caller of the named form gets for the fields it leaves out.
TEST(FindBetween, NamedFormDefaults) {
  struct NamedRow {
    const char* what;
    std::string text;
    Between markers;
    std::string expected;
  };
  // Fields left out act as empty markers, an empty fallback, no restart and either letter case.
  const std::vector<NamedRow> rows = {
      {"after X", "watch?v=AbC&list=x", {.start = "?v="}, "AbC&list=x"},
      {"either case", "watch?V=AbC", {.start = "?v="}, "AbC"},
      {"missing: empty", "watch?list=x", {.start = "?v="}, ""},
      {"before X", "AbC&list=x", {.end = "&"}, "AbC"},
      {"before X, none, otherwise", "AbC", {.end = "&", .otherwise = "AbC"}, "AbC"},
      {"between", "x=\"v1\" y", {.start = "=\"", .end = "\""}, "v1"},
      // The end marker's characters may stand apart unless restart_end is asked for.
      {"end spread out", "<x>a/b c", {.start = "<x>", .end = "/c"}, "a/b "},
      {"end whole", "<x>a/b c", {.start = "<x>", .end = "/c", .restart_end = true}, ""},
  };
  for (const NamedRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(find_between(row.text, row.markers), row.expected);
  }
  int64_t position = 1;
  EXPECT_EQ(find_between("<b>x</b><b>y</b>", {.start = "<b>", .end = "</b", .restart_end = true},
                         &position),
            "x");
  // '<b>' fills characters 1 to 3, so 'x' is at 4.
  EXPECT_EQ(position, 4);
}

TEST(FindBetween, WithoutPositionStartsAtFirstCharacter) {
  int64_t pos = 1;
  const std::string text = "<b>x</b><b>y</b>";
  // Leaving the position out must equal passing 1; the check below also fixes the value, so that
  // two equal wrong answers don't pass.
  EXPECT_EQ(find_between(text, "<b>", true, "</b", true, false, ""),
            find_between(text, "<b>", true, "</b", true, false, "", &pos));
  EXPECT_EQ(find_between(text, "<b>", true, "</b", true, false, ""), "x");
}

}  // namespace
}  // namespace zephyra

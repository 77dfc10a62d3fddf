// The listing-page scanner: ids in page order, one per video whatever its letter case, the
// longest title, skipped links, the cap, and what it publishes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resolve/listing_cap.h"
#include "resolve/resolver.h"

namespace zephyra::testing {
namespace {

using Ids = std::vector<std::string>;

// The first argument runs on straight after "v=", so the caller supplies the quote that closes the
// href and may add attributes behind it: x1 followed by a quote gives a plain link to x1, while an
// argument without the quote leaves the address open.
std::string link(const std::string& id_and_attributes, const std::string& inner) {
  return "<a href=\"/watch?v=" + id_and_attributes + ">" + inner + "</a>";
}

// Every page scanned through here also checks that a choice is pending exactly when at least one
// id was found, so the tests below need not repeat that.
CandidateList scan(const std::string& page) {
  Candidates candidates;
  scan_page_links(page, candidates);
  EXPECT_EQ(candidates.pick_pending(), !candidates.current().ids.empty());
  return candidates.current();
}

TEST(Scanner, VideosInPageOrderWithTheLongestTitle) {
  // The first link holds only an image, so its title strips down to nothing and the later "First
  // video" replaces it, while the id keeps its first spelling, aaa111. The button link drops
  // ddd444 altogether, and "Short" loses to the longer "Second video". An ampersand entity turns
  // into one blank, which with the blanks around it makes three.
  const std::string page =
      "<html><body><ul>\n<li>" + link("aaa111\" class=\"thumb\"", "<img src=\"/t/aaa111.jpg\" alt=\"\">") +
      "\n" + link("bbb222\" class=\"title\"", "  Second <b>video</b> ") + "\n" +
      link("AAA111\" class=\"title\"", "First video") + "\n" +
      link("ccc333&amp;list=PL1&amp;index=2\" title=\"x\"", "Tom &amp; Jerry") + "\n" +
      link("ddd444\"", "<button class=\"add\">Watch later</button>") + "\n" +
      link("bbb222\"", "Short") + "\n</ul></body></html>";
  const CandidateList found = scan(page);
  EXPECT_EQ(found.ids, (Ids{"aaa111", "bbb222", "ccc333"}));
  EXPECT_EQ(found.titles, (Ids{"First video", "Second video", "Tom   Jerry"}));
}

TEST(Scanner, EqualTitleKeepsTheFirstAndLengthCountsCharacters) {
  const std::string e_acute = "\xC3\xA9";
  // A title is replaced only by a strictly longer one: "wxyz" ties with "abcd" at four and changes
  // nothing. Counting bytes would keep the two accented letters, four bytes, over "abc" with
  // three.
  const std::string page = link("x1\"", "abcd") + link("X1\"", "wxyz") + link("y2\"", e_acute + e_acute) +
                           link("y2\"", "abc") + link("x1\"", "ab");
  const CandidateList found = scan(page);
  EXPECT_EQ(found.ids, (Ids{"x1", "y2"}));
  // "abc" has three characters against two, though fewer bytes.
  EXPECT_EQ(found.titles, (Ids{"abcd", "abc"}));
}

TEST(Scanner, TitleCleaning) {
  // Tags go before the last trim, so the blanks inside the Padded span vanish too. Each line-break
  // character becomes its own blank: "\r\n" in the middle leaves two, a lone "\n" one. A ">" with
  // no tag opened before it stays in the title.
  struct Row {
    std::string inner;
    std::string title;
  } rows[] = {
      {"Tom &amp; Jerry", "Tom   Jerry"},
      {"&QUOT;Hi&quot; &#39;x&#39; A&AMP;B", "\"Hi\" 'x' A B"},
      {"<span class=\"t\">Clip</span> <em>2</em>", "Clip 2"},
      {"\r\n\t <span>\n Padded \n</span>\t", "Padded"},
      {"Line one\r\nLine two\nthree", "Line one  Line two three"},
      {"a > b", "a > b"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.inner);
    const CandidateList found = scan(link("vid\"", row.inner));
    // The row with no text still yields its id: an empty title does not drop a video, and the two
    // lists stay in step.
    ASSERT_EQ(found.ids, Ids{"vid"});
    EXPECT_EQ(found.titles, Ids{row.title});
  }
}

TEST(Scanner, LinksWithoutAUsableIdAreSkipped) {
  // The id ends at the closing quote and then at the first "&", so "&list=1" leaves an empty one.
  // Outer blanks are trimmed before the check, which lets " padded " through, while the blank
  // inside "a b" refuses that link.
  const std::string page = link("../../x\"", "Up") + link("a b\"", "Space") + link("\"", "Empty") +
                           link("&list=1\"", "Only params") + link("x.y\"", "Dot") +
                           "<a href=\"/watch?v=noquote>No quote</a>" + link(" padded \"", "Padded") +
                           link("ok_1-A\"", "Fine") + link("late\"", "<button>x</button>");
  const CandidateList found = scan(page);
  EXPECT_EQ(found.ids, (Ids{"padded", "ok_1-A"}));
  EXPECT_EQ(found.titles, (Ids{"Padded", "Fine"}));
}

TEST(Scanner, ButtonIsMatchedExactlyAndMarkersIgnoreCase) {
  // Capital BUTTON is an ordinary tag here and is stripped, leaving "Big". Lower-case "<button"
  // skips the link even when the tag is never closed, as in up3.
  const std::string page = "<A HREF=\"/WATCH?V=up1\">Upper</A>" + link("up2\"", "<BUTTON>Big</BUTTON>") +
                           link("up3\"", "x<button");
  const CandidateList found = scan(page);
  EXPECT_EQ(found.ids, (Ids{"up1", "up2"}));
  EXPECT_EQ(found.titles, (Ids{"Upper", "Big"}));
}

TEST(Scanner, AtMost1001Videos) {
  std::string page;
  // Ids run from v0 to v1499; the first 1001 are kept, so the last is v1000, with its own title
  // beside it.
  for (int i = 0; i < 1500; ++i) page += link("v" + std::to_string(i) + "\"", "Video " + std::to_string(i)) + "\n";
  const CandidateList found = scan(page);
  ASSERT_EQ(found.ids.size(), 1001u);
  ASSERT_EQ(found.titles.size(), 1001u);
  EXPECT_EQ(found.ids.front(), "v0");
  EXPECT_EQ(found.ids.back(), "v1000");
  EXPECT_EQ(found.titles.back(), "Video 1000");

  // Links of known videos before the 1002nd new one still count.
  page = "";
  for (int i = 0; i < 1001; ++i) page += link("v" + std::to_string(i) + "\"", "V");
  // The order of these three links is the point: v5 still gets its longer title, "new" is the
  // 1002nd distinct id and closes the list, and v6 comes too late to change its title.
  page += link("v5\"", "Longer title") + link("new\"", "New") + link("v6\"", "Never seen");
  const CandidateList capped = scan(page);
  ASSERT_EQ(capped.ids.size(), 1001u);
  EXPECT_EQ(capped.titles[5], "Longer title");
  EXPECT_EQ(capped.titles[6], "V");
}

TEST(Scanner, TheVideosBeyondTheCapAreCounted) {
  std::string first_1001;
  // Fills the list exactly to the cap, so any new usable id in a row's rest is one left out. In
  // the third row v1001 to v1499 make 499, and the repeated v1 adds none.
  for (int i = 0; i < 1001; ++i) first_1001 += link("v" + std::to_string(i) + "\"", "V");
  const struct {
    const char* name;
    std::string rest;  // after 1001 videos
    std::size_t left_out;
  } rows[] = {
      {"none beyond", link("v7\"", "Again"), 0},
      {"each new video once, whatever its case", link("new\"", "New") + link("NEW\"", "x") + link("v3\"", "Old"), 1},
      {"499 beyond", [] {
         std::string more;
         for (int i = 1001; i < 1500; ++i) more += link("v" + std::to_string(i) + "\"", "V") + link("v1\"", "Old");
         return more;
       }(), 499},
      {"unusable links count for nothing", link("a b\"", "Space") + link("x\"", "<button>x</button>"), 0},
      {"the end marker ends the count", link("new\"", "New") + "<a href=\"/watch?v=[end]</a>" + link("later\"", "x"), 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Candidates candidates;
    // A start value no row expects: the rows with 0 pass only if the scan writes the count itself.
    std::size_t left_out = 12345;
    // The return value is the number of videos kept, which stays 1001 however many were left out.
    EXPECT_EQ(scan_page_links(first_1001 + row.rest, candidates, &left_out), 1001u);
    EXPECT_EQ(left_out, row.left_out);
  }
  EXPECT_EQ(left_out_videos_note(0, 1001), "");
  EXPECT_EQ(left_out_videos_note(1, 1001), "1 more video beyond the first 1001 left out");
  EXPECT_EQ(left_out_videos_note(499, 1001), "499 more videos beyond the first 1001 left out");
}

TEST(Scanner, ALinkWithoutEndEndsTheScan) {
  const CandidateList found = scan(link("one\"", "One") + "<a href=\"/watch?v=two\">Two, never closed");
  EXPECT_EQ(found.ids, Ids{"one"});
}

// Each scan replaces the whole list instead of adding to it: "first" is gone after the second
// page. A page without links publishes an empty list, so no ids of the previous listing linger,
// and nothing is pending.
TEST(Scanner, PublishingReplacesTheCandidates) {
  Candidates candidates;
  scan_page_links(link("first\"", "First"), candidates);
  ASSERT_TRUE(candidates.take_pending());
  scan_page_links(link("second\"", "Second") + link("third\"", "Third"), candidates);
  EXPECT_TRUE(candidates.pick_pending());
  EXPECT_EQ(candidates.current().ids, (Ids{"second", "third"}));
  EXPECT_EQ(candidates.current().titles, (Ids{"Second", "Third"}));

  ASSERT_TRUE(candidates.take_pending());
  scan_page_links("<html>no links here</html>", candidates);
  EXPECT_FALSE(candidates.pick_pending());
  EXPECT_TRUE(candidates.current().ids.empty());
  EXPECT_TRUE(candidates.current().titles.empty());
  scan_page_links("", candidates);
  EXPECT_FALSE(candidates.pick_pending());
}

TEST(Scanner, LargeListingIsWalkedToItsEnd) {
  // About 5 MB: 600 videos, each linked many times in page clutter, the longest title last.
  std::string page = "<html><body>";
  const std::string clutter(200, '.');
  // Round 0 fixes the order of the 600 ids. Each later round brings a title one character longer,
  // so every link replaces the one kept before, up to 40 characters in round 39. A scan that
  // stopped early would leave shorter titles.
  for (int round = 0; round < 40; ++round)
    for (int v = 0; v < 600; ++v)
      page += "<div class=\"item\">" + clutter +
              link("id" + std::to_string(v) + "&t=" + std::to_string(round) + "\"",
                   "<span>" + std::string(static_cast<std::size_t>(round + 1), 't') + "</span>") +
              "</div>\n";
  page += "</body></html>";
  // Guards the test itself: with less clutter or fewer rounds it would no longer exercise a large
  // page.
  ASSERT_GT(page.size(), 5u * 1000 * 1000);
  const CandidateList found = scan(page);
  ASSERT_EQ(found.ids.size(), 600u);
  for (int v = 0; v < 600; ++v) {
    EXPECT_EQ(found.ids[static_cast<std::size_t>(v)], "id" + std::to_string(v));
    EXPECT_EQ(found.titles[static_cast<std::size_t>(v)], std::string(40, 't'));
  }
}

}  // namespace
}  // namespace zephyra::testing

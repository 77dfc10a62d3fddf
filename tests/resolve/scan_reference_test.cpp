// The linear scanner against the scan it replaced (one find_between per link, each copying the
// link text up to its "</a"): the same candidates on the demo site's listings and on pages built
// from the pieces real listings are made of, and the pages built to stall it passed over quickly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "resolve/page_title.h"
#include "resolve/resolver.h"
#include "talvik_proc/text.h"
#include "text/utf8.h"

namespace zephyra::testing {
namespace {

// The scan as it was before it was made linear, kept word for word as the reference.
CandidateList reference_scan(const std::string& page) {
  const auto link_title = [](const std::string& link) {
    std::string title = trim_blanks(find_between(link, ">", true, "", false, false, ""));
    title = trim_blanks(strip_tags(title));
    replace_link_entities(title);
    for (char& c : title)
      if (c == '\r' || c == '\n') c = ' ';
    return title;
  };
  const auto link_id = [](const std::string& link) {
    const std::string quoted = find_between(link, "", false, "\"", false, false, "");
    return trim_blanks(find_between(quoted, "", false, "&", false, false, quoted));
  };
  const auto folded = [](std::string key) {
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
  };
  CandidateList found;
  std::unordered_map<std::string, std::size_t> index_of;
  int64_t position = 1;
  for (;;) {
    const std::string link =
        find_between(page, "href=\"/watch?v=", true, "</a", true, false, "[end]", &position);
    if (link == "[end]") break;
    if (link.find("<button") != std::string::npos) continue;
    std::string title = link_title(link);
    const std::string id = link_id(link);
    if (id.empty() || !is_safe_video_id(id)) continue;
    const auto [known, added] = index_of.try_emplace(folded(id), found.ids.size());
    if (added) {
      if (found.ids.size() > 1000) break;
      found.ids.push_back(id);
      found.titles.push_back(std::move(title));
    } else {
      std::string& kept = found.titles[known->second];
      if (utf8_length(title) > utf8_length(kept)) kept = std::move(title);
    }
  }
  return found;
}

CandidateList scan(const std::string& page) {
  Candidates candidates;
  scan_page_links(page, candidates);
  return candidates.current();
}

void expect_same_as_reference(const std::string& page) {
  const CandidateList expected = reference_scan(page);
  const CandidateList found = scan(page);
  EXPECT_EQ(found.ids, expected.ids);
  EXPECT_EQ(found.titles, expected.titles);
}

TEST(ScanReference, DemoSiteListings) {
  const std::vector<demo::DemoVideo> catalog = demo::default_catalog();
  struct Row {
    std::string name;
    std::string page;
  } rows[] = {
      {"all videos", demo::listing_page(catalog)},
      {"highlighted", demo::listing_page(catalog, "a")},
      {"search", demo::listing_page(demo::search_videos(catalog, "night"), "night")},
      {"doubled", demo::listing_page(catalog, "e") + demo::listing_page(catalog)},
      {"empty", demo::listing_page({})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.name != "empty" && reference_scan(row.page).ids.empty());
    expect_same_as_reference(row.page);
  }
}

// The pieces real listings are made of, with the odd forms they can hold: several links per
// video, markup and entities in titles, ids with parameters, buttons, attributes that carry the
// link marker without being links (their text runs into the next link), letter case, unusable
// ids, links cut off by the end of the page.
std::string random_page(std::mt19937& random) {
  const std::vector<std::string> ids = {"aaa111", "AAA111", "bbb-2_2", "ccc333", "Ddd4",
                                        "e",      "ff66",   "ggg777",  "h8",     "iii999"};
  const std::vector<std::string> titles = {
      "Night Ride &amp; Fog", "<b>Bold</b> title", "  &quot;Quoted&quot; &#39;x&#39; ",
      "Line one\r\nLine two", "Caf\xC3\xA9 Terrace", "a > b", "", "<span class=\"t\">Clip</span> 2",
      "x<y", "Tom &AMP; Jerry"};
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  std::string page = "<html><body>\n";
  const int pieces = std::uniform_int_distribution<int>(0, 60)(random);
  for (int i = 0; i < pieces; ++i) {
    const std::string id = pick(ids);
    switch (std::uniform_int_distribution<int>(0, 13)(random)) {
      case 0: page += "<a href=\"/watch?v=" + id + "\" class=\"thumb\"><img src=\"/t/" + id + ".jpg\" alt=\"\"></a>\n"; break;
      case 1: page += "<a href=\"/watch?v=" + id + "\" title=\"t\">" + pick(titles) + "</a>\n"; break;
      case 2: page += "<a href=\"/watch?v=" + id + "&amp;list=PL1&amp;index=2\">" + pick(titles) + "</a>"; break;
      case 3: page += "<a href=\"/watch?v=" + id + "\"><button class=\"add\">Later</button></a>"; break;
      case 4: page += "<A HREF=\"/WATCH?V=" + id + "\">" + pick(titles) + "</A>"; break;
      case 5: page += "<div data-href=\"/watch?v=" + id + "\" class=\"tile\">"; break;
      case 6: page += "<a href=\"/watch?v=" + id + " x\">" + pick(titles) + "</a>"; break;
      case 7: page += "<a href=\"/watch?v=" + id + ">no quote</a>"; break;
      case 8: page += "<a href=\"/watch?v= " + id + " \">" + pick(titles) + "</a >"; break;
      case 9: page += "<li><a href=\"/user/x\">Channel</a><span>3:21</span></li>\n"; break;
      case 10: page += "<a href=\"/watch?v=" + id + "\">" + pick(titles) + "<button"; break;
      case 11: page += "<p>" + pick(titles) + "</p>"; break;
      case 12: page += "<a href=\"/watch?v=[end]</a>"; break;
      default: page += "<a href=\"/watch?v=" + id + "\">" + pick(titles); break;  // never closed
    }
  }
  if (std::uniform_int_distribution<int>(0, 3)(random) != 0) page += "</body></html>";
  return page;
}

TEST(ScanReference, RealShapedPages) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 2000; ++round) {
    const std::string page = random_page(random);
    SCOPED_TRACE(page);
    expect_same_as_reference(page);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ScanReference, TheCapOnIdsIsReachedTheSameWay) {
  std::string page;
  for (int i = 0; i < 1100; ++i) {
    const std::string id = "v" + std::to_string(i % 1050);
    page += "<a href=\"/watch?v=" + id + "\">Video " + std::string(static_cast<std::size_t>(i % 7), 'x') + "</a>";
  }
  ASSERT_EQ(reference_scan(page).ids.size(), 1001u);
  expect_same_as_reference(page);
}

// Pages whose links all run to one far "</a": today's scan copied the rest of the page per link.
// A link longer than any real one is passed over; the links after it still count.
TEST(ScanReference, OverlongLinksArePassedOver) {
  struct Row {
    std::string name;
    std::string repeated;
  } rows[] = {
      {"bare markers", "href=\"/watch?v="},
      {"markers closed by a quote", "href=\"/watch?v=\">"},
      {"markers with an id", "href=\"/watch?v=abc\">"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string page;
    while (page.size() < 256 * 1024) page += row.repeated;
    page += "</a><a href=\"/watch?v=real1\">Real one</a>";
    const CandidateList found = scan(page);
    ASSERT_FALSE(found.ids.empty());
    EXPECT_EQ(found.ids.back(), "real1");
    EXPECT_EQ(found.titles.back(), "Real one");
    EXPECT_LE(found.ids.size(), 2u);
  }
}

}  // namespace
}  // namespace zephyra::testing

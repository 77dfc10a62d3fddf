// The demo site as our resolver and listing scanner see it: pages are read back with the
// project's own text helpers, in the forms those two parts expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "site_client.h"
#include "talvik_proc/text.h"

namespace zephyra::demo {
namespace {

using testing::get_url;

// The raw string ends with the quote that opens the map's value, so the text behind the marker
// runs up to the next quote.
constexpr std::string_view kMapMarker = R"(url_encoded_fmt_stream_map": ")";
// Six literal characters, backslash included: the page holds the script's escape for "&", not the
// character itself. Without the raw string the compiler would turn it into "&" and nothing would
// be split.
constexpr std::string_view kParamSeparator = R"(\u0026)";

// Gives one piece more than there are separators, so "a,,b" yields "a", "" and "b", and an empty
// text yields one empty piece. The separator must not be empty, or the loop would never end.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    pieces.emplace_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  pieces.emplace_back(text);
  return pieces;
}

// One stream's parameters, kept twice: the list of keys answers questions of order, the map those
// of content. For a repeated key the list keeps both places and the map the last value.
struct MapStream {
  std::vector<std::string> keys;             // in page order
  std::map<std::string, std::string> values;  // decoded
  std::size_t index_of(const std::string& key) const {
    // A key that is absent gives keys.size(), which is behind every real position; a missing "url"
    // therefore fails the checks that it comes first.
    return static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
  }
};

std::vector<MapStream> stream_map_of(const std::string& page) {
  const std::string map = find_between(page, kMapMarker, true, "\"", true, false, "");
  std::vector<MapStream> streams;
  // split would turn an empty map into one stream with an empty key, so a page without a map has
  // to leave here.
  if (map.empty()) return streams;
  for (const auto& stream_text : split(map, ",")) {
    MapStream stream;
    for (const auto& param : split(stream_text, kParamSeparator)) {
      const auto equals = param.find('=');
      const std::string key = equals == std::string::npos ? "" : param.substr(0, equals);
      stream.keys.push_back(key);
      // Decoding comes after both splits, so an encoded "," or "=" inside a value cannot be taken
      // for a separator. Without a "=", npos + 1 wraps to 0 and the whole piece is stored under
      // the empty key.
      stream.values[key] = url_decode(param.substr(equals + 1));
    }
    streams.push_back(std::move(stream));
  }
  return streams;
}

// The entities the site uses, replaced as our pages' readers do: "&amp;" becomes a blank.
std::string unescaped(std::string text) {
  replace_all(text, "&quot;", "\"", true);
  replace_all(text, "&#39;", "'", true);
  replace_all(text, "&amp;", " ", true);
  return text;
}

std::string trimmed(std::string_view text) {
  // The unsigned parameter matters: where char is signed, the bytes of a letter like "ø" are
  // negative and would be cut off as blanks.
  const auto blank = [](unsigned char c) { return c <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string watch_title_of(const std::string& page) {
  std::string title = find_between(page, "<title", true, "</title", true, false, "");
  // The search began at "<title" without its ">", so the tag may carry attributes; the title
  // starts behind the first ">".
  title = title.find('>') == std::string::npos ? "" : title.substr(title.find('>') + 1);
  replace_all(title, "\r", "", false);
  replace_all(title, "\n", "", false);
  // Goes before trimming, so the blank left in front of the removed suffix disappears too.
  replace_all(title, "- youtube", "", true);
  return trimmed(unescaped(title));
}

// How a title reads after the round trip through the page: an ampersand becomes a blank.
std::string read_title(std::string title) {
  // The blanks around the ampersand stay: "A & B" becomes "A", three blanks and "B", just as "A
  // &amp; B" does in unescaped.
  replace_all(title, "&", " ", false);
  return title;
}

struct Link {
  std::string id;
  std::string title;
  bool button;
};

// Collects the links in page order, buttons included. Each text runs from behind "v=" to the
// closing tag, for example: abc&amp;feature=results">Title. The id is what precedes the quote and
// then the first "&", here abc; the title is what follows the first ">".
std::vector<Link> links_of(const std::string& page) {
  std::vector<Link> links;
  // Handed to find_between by pointer, so that each search goes on behind the previous link; the
  // loop relies on it moving forward.
  int64_t position = 1;
  for (;;) {
    // A fallback of its own tells the end of the page from a link whose text is empty.
    const std::string text = find_between(page, "href=\"/watch?v=", true, "</a", true, false, "[end]", &position);
    if (text == "[end]") return links;
    const auto gt = text.find('>');
    const std::string title =
        gt == std::string::npos ? "" : unescaped(trimmed(strip_tags(trimmed(text.substr(gt + 1)))));
    std::string id = text.substr(0, text.find('"'));
    links.push_back({trimmed(id.substr(0, id.find('&'))), title, text.find("<button") != std::string::npos});
  }
}

// Video ids in the order of their first link, and the longest title of each; button links
// take no part, as in the listing scanner.
struct Listing {
  std::vector<std::string> ids;
  std::map<std::string, std::string> titles;
};

Listing listing_of(const std::string& page) {
  Listing listing;
  for (const Link& link : links_of(page)) {
    if (link.button || link.id.empty()) continue;
    if (std::find(listing.ids.begin(), listing.ids.end(), link.id) == listing.ids.end()) listing.ids.push_back(link.id);
    // The index operator creates an entry even for a link without text, so each listed id has a
    // title, if an empty one. Thumbnail links thus never replace a real title, whichever comes
    // first; of two equally long titles the first stays.
    if (link.title.size() > listing.titles[link.id].size()) listing.titles[link.id] = link.title;
  }
  return listing;
}

bool is_medium(const DemoStream& s) { return s.quality == "medium"; }

std::vector<std::string> ids_of(const std::vector<DemoVideo>& videos) {
  std::vector<std::string> ids;
  for (const auto& v : videos) ids.push_back(v.id);
  return ids;
}

class VideoSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }
  std::string url(const std::string& path) const { return site.base_url() + path; }

  // Declared before the site, so it is built first and destroyed last. The tests compare the
  // served pages with this same list.
  const std::vector<DemoVideo> catalog = default_catalog();
  DemoSite site;
};

// ---- the catalog -------------------------------------------------------------------------

TEST(DefaultCatalog, OffersDistinctVideosWithOneMediumStreamAndDistinctSizes) {
  const auto catalog = default_catalog();
  ASSERT_GE(catalog.size(), 5u);
  std::vector<std::string> ids = ids_of(catalog);
  std::sort(ids.begin(), ids.end());
  // After sorting, equal ids would stand side by side, so finding no equal neighbours means that
  // there are no duplicates. Sizes and seeds are checked the same way.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  std::vector<uint32_t> seeds;
  for (const auto& v : catalog) {
    SCOPED_TRACE(v.id);
    // These characters need no encoding in an address and include neither the quote nor the "&" at
    // which links_of cuts an id.
    EXPECT_EQ(v.id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
              std::string::npos);
    ASSERT_GE(v.streams.size(), 2u);
    ASSERT_LE(v.streams.size(), 4u);
    // Exactly one, so that a search for the medium stream has a single possible result and never
    // runs to the end of the list.
    EXPECT_EQ(std::count_if(v.streams.begin(), v.streams.end(), is_medium), 1);
    std::vector<int64_t> sizes;
    for (const auto& s : v.streams) {
      EXPECT_GE(s.size, 300'000);
      EXPECT_LE(s.size, 4'200'000);
      sizes.push_back(s.size);
      seeds.push_back(s.seed);
    }
    std::sort(sizes.begin(), sizes.end());
    // Sizes must differ within a video, so that its largest and smallest stream are unambiguous.
    // Seeds are collected over the whole catalog and must differ between videos too.
    EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end());
  }
  std::sort(seeds.begin(), seeds.end());
  EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end()) << "two streams would serve the same bytes";
}

// ---- watch pages ---------------------------------------------------------------------------

TEST_F(VideoSiteTest, WatchPageCarriesTheStreamMapAndEveryStreamServesItsBytes) {
  for (const DemoVideo& video : catalog) {
    SCOPED_TRACE(video.id);
    const auto page = get_url(url("/watch?v=" + video.id));
    ASSERT_EQ(page.result, CURLE_OK);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(page.body, watch_page(video, site.base_url()));

    const auto streams = stream_map_of(page.body);
    ASSERT_EQ(streams.size(), video.streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& values = streams[i].values;
      EXPECT_EQ(values.at("quality"), video.streams[i].quality);
      EXPECT_EQ(values.at("type"), video.streams[i].type);
      EXPECT_TRUE(values.contains("itag"));
      const std::string& address = values.at("url");
      // The map's index i also selects the stream in the path, so the page has to list the streams
      // in catalog order.
      EXPECT_EQ(address, site.base_url() + stream_path(video, i));
      const auto stream = get_url(address);
      ASSERT_EQ(stream.result, CURLE_OK);
      EXPECT_EQ(stream.status, 200);
      // The size is asserted first, so a cut-off transfer is reported by its length. The bytes are
      // then compared inside EXPECT_TRUE, which keeps megabytes out of the failure output.
      ASSERT_EQ(stream.body.size(), static_cast<std::size_t>(video.streams[i].size));
      EXPECT_TRUE(stream.body == stream_bytes(video.streams[i].seed, 0, video.streams[i].size));
    }
  }
}

// The resolver ties "quality" and "type" to the "url" before them in the same stream.
TEST(WatchPage, StreamsThatAQualitySettingPicksNameTheirUrlFirst) {
  bool some_stream_names_url_last = false;
  for (const DemoVideo& video : default_catalog()) {
    SCOPED_TRACE(video.id);
    // The page is built directly and its streams are not fetched, so the address only has to be
    // well formed; no site runs here.
    const auto streams = stream_map_of(watch_page(video, "http://127.0.0.1:1"));
    ASSERT_EQ(streams.size(), video.streams.size());
    const auto by_size = [](const DemoStream& a, const DemoStream& b) { return a.size < b.size; };
    const auto& s = video.streams;
    const std::size_t largest = std::max_element(s.begin(), s.end(), by_size) - s.begin();
    const std::size_t smallest = std::min_element(s.begin(), s.end(), by_size) - s.begin();
    const std::size_t medium = std::find_if(s.begin(), s.end(), is_medium) - s.begin();
    // The first, largest, smallest and medium stream may coincide; a stream is then simply checked
    // twice. Streams outside these four may put "url" anywhere.
    for (const std::size_t i : {std::size_t{0}, largest, smallest, medium}) {
      EXPECT_LT(streams[i].index_of("url"), streams[i].index_of("quality")) << "stream " << i;
      EXPECT_LT(streams[i].index_of("url"), streams[i].index_of("type")) << "stream " << i;
    }
    EXPECT_LT(streams[medium].index_of("quality"), streams[medium].index_of("type"));
    // One such stream in the whole catalog is enough, hence the flag outside the loop over the
    // videos. It cannot be one of the four checked above.
    for (const auto& stream : streams)
      some_stream_names_url_last |= stream.index_of("url") > stream.index_of("quality");
  }
  EXPECT_TRUE(some_stream_names_url_last) << "the pages should also show the site's other parameter order";
}

TEST(WatchPage, TitleReadsAsWrittenWithAmpersandsAsBlanks) {
  for (const DemoVideo& video : default_catalog()) {
    const std::string page = watch_page(video, "http://127.0.0.1:1");
    EXPECT_EQ(watch_title_of(page), read_title(video.title)) << video.id;
  }
}

TEST_F(VideoSiteTest, WatchAddressWithFurtherParametersGivesTheSamePage) {
  const DemoVideo& video = catalog.at(1);
  const auto page = get_url(url("/watch?v=" + video.id + "&feature=related"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, watch_page(video, site.base_url()));
}

TEST_F(VideoSiteTest, UnknownVideoGetsAPageWithoutStreamMapOrLinks) {
  const auto page = get_url(url("/watch?v=noSuchVideo"));
  EXPECT_EQ(page.status, 404);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  // Both checks matter: a stream map would give the resolver something to load, and a link would
  // put a video into a listing.
  EXPECT_EQ(page.body.find(kMapMarker), std::string::npos);
  EXPECT_TRUE(links_of(page.body).empty());
}

// ---- listing pages ------------------------------------------------------------------------

TEST(ListingPage, LinksEveryVideoByThumbnailAndTitleInCatalogOrder) {
  const auto catalog = default_catalog();
  const std::string page = listing_page(catalog);
  const Listing listing = listing_of(page);
  EXPECT_EQ(listing.ids, ids_of(catalog));
  for (const auto& video : catalog) EXPECT_EQ(listing.titles.at(video.id), read_title(video.title)) << video.id;

  // Each video: a thumbnail link without text and a title link, in capitals here and there,
  // and button links the scanner must pass over.
  const auto links = links_of(page);
  for (const auto& video : catalog) {
    const auto plain =
        std::count_if(links.begin(), links.end(), [&](const Link& l) { return l.id == video.id && !l.button; });
    // Counts links rather than ids, because listing_of merges the two links of a video and would
    // not notice that one is missing.
    EXPECT_EQ(plain, 2) << video.id;
  }
  EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const Link& l) { return l.button; }));
  EXPECT_NE(page.find("HREF=\"/watch?v="), std::string::npos);
  // This tail makes links_of cut the id at the "&"; without that cut the same video would appear
  // under two ids.
  EXPECT_NE(page.find("&amp;feature=results"), std::string::npos);
}

TEST_F(VideoSiteTest, VideosPageAndHomeListEveryVideo) {
  for (const std::string path : {"/videos?feature=mh", "/"}) {
    const auto page = get_url(url(path));
    EXPECT_EQ(page.status, 200) << path;
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8") << path;
    EXPECT_EQ(listing_of(page.body).ids, ids_of(catalog)) << path;
  }
}

struct SearchCase {
  const char* name;
  std::string keyword;  // as typed; sent as the address entry encodes it
  std::vector<std::string> ids;  // empty: every video
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes in through WithParamInterface, because TestWithParam would add a second
// ::testing::Test base beside the one of VideoSiteTest.
class SearchTest : public VideoSiteTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, ListsTheVideosWhoseTitleHoldsTheKeyword) {
  const SearchCase& c = GetParam();
  // Encoding is needed for the keyword "&" above all: sent bare, it would end the parameter and
  // the search would be for nothing.
  const auto page = get_url(url("/results?search_query=" + url_encode(c.keyword)));
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  const Listing listing = listing_of(page.body);
  // An empty list in the case stands for the whole catalog, in its order. A search without a match
  // is therefore expected to list everything, not to give an empty page.
  EXPECT_EQ(listing.ids, c.ids.empty() ? ids_of(catalog) : c.ids);
  // The bold keyword leaves the titles as they read elsewhere.
  for (const auto& video : catalog) {
    // A narrowed result leaves videos out, and at() would throw for their ids.
    if (listing.titles.contains(video.id)) {
      EXPECT_EQ(listing.titles.at(video.id), read_title(video.title)) << video.id;
    }
  }
}

// The ids are those of default_catalog, so a changed title or a new video there can change the
// expected lists. Where several ids are given, they stand in catalog order, because the lists are
// compared with their order.
const SearchCase kSearchCases[] = {
    {"two_words_any_case", "fog HORNS", {"Hn7xT2pQe4M"}},
    {"lower_case_word", "quiet", {"k-2Vb8_LmRw"}},
    {"letters_outside_ascii", "café", {"aZ3-kL9_qW0"}},
    {"letter_outside_ascii_at_word_end", "Tromsø", {"k-2Vb8_LmRw"}},
    {"ampersand", "&", {"Hn7xT2pQe4M", "P0oWq9zX_cE"}},
    {"apostrophe", "grandma's", {"P0oWq9zX_cE"}},
    {"several_matches_in_catalog_order", "at", {"aZ3-kL9_qW0", "tY5-uI3oPas"}},
    {"empty_keyword_lists_everything", "", {}},
    {"no_match_lists_everything", "zebra crossing", {}},
};

INSTANTIATE_TEST_SUITE_P(Keywords, SearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zephyra::demo

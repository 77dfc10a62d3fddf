// The pure pieces of the resolver: the page title, the file-name fit and the splitting of the
// stream map.
#include <gtest/gtest.h>

#include <string>

#include "resolve/page_title.h"
#include "resolve/resolver.h"
#include "resolve/stream_map.h"

namespace zephyra::testing {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// One character each but two, three and four bytes long, so a limit counted in bytes and one
// counted in characters give different results in the tests below.
const std::string e_acute = "\xC3\xA9";          // 2 bytes
const std::string cjk = "\xE6\x98\xA0";          // 3 bytes
const std::string emoji = "\xF0\x9F\x98\x80";    // 4 bytes

std::string page_titled(const std::string& title_element) {
  return "<html><head>" + title_element + "</head><body>x</body></html>";
}

TEST(PageTitle, CleaningSteps) {
  // Line breaks are removed here, not turned into blanks, so "Part\r\none" closes up to "Partone";
  // link titles in a listing treat them differently. The site's suffix goes in any letter case and
  // as often as it is repeated. Control characters are trimmed at the start, but a tab inside
  // stays, and so does 0x7F even at the end. A title element without its end tag gives an empty
  // title.
  struct Row {
    std::string element;
    std::string title;
  } rows[] = {
      {"<title>Foo &amp; Bar - YouTube\n</title>", "Foo   Bar"},
      {"<title>  \t Song &quot;Live&quot; &#39;99 - youtube \r\n</title>", "Song \"Live\" '99"},
      {"<TITLE lang=\"en\">Mixed Case</TiTlE>", "Mixed Case"},
      {"<title>Part\r\none</title>", "Partone"},
      {"<title>A &AMP; B &QUOT;c&Quot;</title>", "A   B \"c\""},
      {"<title>Clip - YOUTUBE - YouTube</title>", "Clip"},
      {"<title>\x01\x1F tabs\tinside \x7F</title>", "tabs\tinside \x7F"},
      {"<title></title>", ""},
      {"<title>no end", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.element);
    EXPECT_EQ(clean_page_title(page_titled(row.element)), row.title);
  }
}

TEST(PageTitle, KeepsAtMost120CharactersWithoutSplittingOne) {
  const std::string ascii(130, 'x');
  EXPECT_EQ(clean_page_title(page_titled("<title>" + ascii + "</title>")), std::string(120, 'x'));

  const std::string title = clean_page_title(page_titled("<title>" + repeat(e_acute, 130) + "</title>"));
  EXPECT_EQ(title, repeat(e_acute, 120));

  // 59 pairs make 118 characters and the three emoji bring it to 121, so the cut must drop exactly
  // the last emoji, all four bytes of it.
  const std::string mixed = repeat("a" + cjk, 59) + emoji + emoji + emoji;  // 121 characters
  EXPECT_EQ(clean_page_title(page_titled("<title>" + mixed + "</title>")),
            repeat("a" + cjk, 59) + emoji + emoji);
}

TEST(FileName, FitsTheNameLimitAtACharacterBoundary) {
  // The title gets what the extension and its dot leave free: with "mp4" that is 251 bytes, so 252
  // letters lose one, and an 84th three-byte character would need 252. Characters such as "?", "/"
  // and ":" are removed, while each control character becomes one blank.
  struct Row {
    std::string title;
    std::string extension;
    std::string fitted_title;
  } rows[] = {
      {repeat(cjk, 120), "mp4", repeat(cjk, 83)},         // 249 of the 251 bytes free
      {repeat(emoji, 120), "webm", repeat(emoji, 62)},    // 248 of 250
      {repeat(e_acute, 120), "flv", repeat(e_acute, 120)}, // 240 bytes fit as they are
      {std::string(251, 'a'), "mp4", std::string(251, 'a')},
      {std::string(252, 'a'), "mp4", std::string(251, 'a')},
      {"What? A/B: \"C\" <D>|E*", "mp4", "What AB C DE"},
      {std::string("nul\0led", 7), "mp4", "nul led"},
      {"\x1b]0;pwned\x07\tTab\x7f", "mp4", " ]0;pwned  Tab "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const FileNameParts parts = fit_file_name(row.title, row.extension);
    EXPECT_EQ(parts.title, row.fitted_title);
    EXPECT_EQ(parts.extension, row.extension);
    // The sum counts the dot between title and extension, which the limit covers too.
    EXPECT_LE(parts.title.size() + 1 + parts.extension.size(), kMaxFileNameBytes);
  }
}

TEST(FileName, NoOutputTakesTheNameOfASidecar) {
  // The match ignores case but covers the whole extension: "INFO" becomes "info_", while "inf" and
  // "infos" pass unchanged.
  struct Row {
    std::string extension;
    std::string fitted;
  } rows[] = {
      {"info", "info_"}, {"INFO", "info_"}, {"InFo", "info_"},
      {"inf", "inf"}, {"infos", "infos"}, {"mp4", "mp4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extension);
    EXPECT_EQ(fit_file_name("Vid01", row.extension).extension, row.fitted);
  }
}

// A title and a stream type from a hostile page: the name is never hidden, ".", ".." or empty,
// and the extension brings no dot or slash of its own.
TEST(FileName, NoNameStartsWithADot) {
  // Leading dots are stripped after the slash is removed; the other way round "/." would leave a
  // dot in front. Stripping stops at the first other character, so ". ." keeps its blank and
  // second dot. An empty title then becomes "video" and an empty extension "avi".
  struct Row {
    std::string title;
    std::string extension;
    std::string name;
  } rows[] = {
      {".", "tmpzephyrapwned", "video.tmpzephyrapwned"},
      {"..", "mp4", "video.mp4"},
      {"", "mp4", "video.mp4"},
      {"...", "", "video.avi"},
      {". .", "mp4", " ..mp4"},  // a blank first: listed like any name
      {".bashrc", "mp4", "bashrc.mp4"},
      {"...And Justice", "webm", "And Justice.webm"},
      {"/.", "mp4", "video.mp4"},
      {"Title", ".tmp", "Title.tmp"},
      {"Title", "../../x", "Title.x"},
      {"Title", "./", "Title.avi"},
      {"Title", "m p/4", "Title.mp4"},
      {"Title.", "mp4", "Title..mp4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title + " | " + row.extension);
    const FileNameParts parts = fit_file_name(row.title, row.extension);
    const std::string name = parts.title + "." + parts.extension;
    EXPECT_EQ(name, row.name);
    EXPECT_NE(name.front(), '.');
  }
}

TEST(FileName, AnOverlongExtensionIsCutToo) {
  // At least one byte of title survives: 1 for the title, 1 for the dot and 253 for the extension
  // make 255.
  const FileNameParts parts = fit_file_name("title", std::string(400, 'e'));
  EXPECT_EQ(parts.extension, std::string(253, 'e'));
  EXPECT_EQ(parts.title, "t");
}

TEST(StreamMap, SplitsStreamsAndParameters) {
  const auto streams = split_stream_map(
      "url=http%3A%2F%2Fa\\u0026quality=medium\\u0026x=1=2,itag=5\\u0026novalue\\u0026=v,,type=z");
  // The double comma counts as a stream of its own, so later streams keep their numbers.
  ASSERT_EQ(streams.size(), 4u);
  ASSERT_EQ(streams[0].size(), 3u);
  EXPECT_EQ(streams[0][0].key, "url");
  EXPECT_EQ(streams[0][0].value, "http%3A%2F%2Fa");  // decoded only when used
  EXPECT_EQ(streams[0][1].key, "quality");
  EXPECT_EQ(streams[0][1].value, "medium");
  EXPECT_EQ(streams[0][2].key, "x");
  EXPECT_EQ(streams[0][2].value, "1=2");
  ASSERT_EQ(streams[1].size(), 3u);
  EXPECT_EQ(streams[1][1].key, "");  // no "=": key and value are empty
  EXPECT_EQ(streams[1][1].value, "");
  EXPECT_EQ(streams[1][2].key, "");
  EXPECT_EQ(streams[1][2].value, "v");
  ASSERT_EQ(streams[2].size(), 1u);  // an empty stream carries nothing
  EXPECT_EQ(streams[2][0].key, "");
  ASSERT_EQ(streams[3].size(), 1u);
  EXPECT_EQ(streams[3][0].key, "type");
}

TEST(StreamMap, ExtensionFromType) {
  // Prefixes are matched in lower case only: "video/x-flv" gives "flv", but "video/X-FLV" keeps
  // its X and just loses the dash. A ";" cuts off the parameters unless it comes first, as in
  // ";codecs". Slashes, dots and blanks are then dropped, and "avi" stands in when nothing is
  // left.
  struct Row {
    std::string type;
    std::string extension;
  } rows[] = {
      {"video/x-flv", "flv"},
      {"video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "mp4"},
      {"video/3gpp; codecs=\"mp4v.20.3, mp4a.40.2\"", "3gpp"},
      {"video/webm; codecs=\"vp8.0, vorbis\"", "webm"},
      {"", "avi"},
      {"video/", "avi"},
      {"VIDEO/MP4", "MP4"},
      {"video/X-FLV", "XFLV"},
      {"audio/mp4", "audiomp4"},
      {";codecs", "codecs"},
      {"video/../../etc/passwd;x", "etcpasswd"},
      {"video/m p\\4", "mp4"},
      {"video/..;", "avi"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(extension_from_type(row.type), row.extension);
  }
}

TEST(VideoId, SafeIdsAreLettersDigitsDashAndUnderscore) {
  // The empty id passes this check, so a caller that needs an id has to test for emptiness itself.
  for (const std::string id : {"", "AbC1", "dQw4w9WgXcQ", "a-b_c", "0"}) EXPECT_TRUE(is_safe_video_id(id)) << id;
  // A percent sign is refused as it stands, without decoding, and so are bytes outside ASCII.
  for (const std::string id : {"../x", "a/b", "a b", "x.y", "a%2Fb", "a\\b", "caf\xC3\xA9", "a#t"})
    EXPECT_FALSE(is_safe_video_id(id)) << id;
}

}  // namespace
}  // namespace zephyra::testing

// The videos any site's page shows or links: which elements count, how their addresses and
// titles read, each once in page order, the cap, and a page built to be slow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resolve/media_sources.h"

namespace zephyra::testing {
namespace {

// Hands page texts to scan_page_videos and compares the addresses and titles it returns; no server
// takes part. Every page is treated as if it came from kPage, so relative addresses resolve below
// /blog/ and a link back to this very address can be recognised. The helper found turns the
// results into Found values that googletest can compare and print. The later tests drive the
// limits: title length, number of videos, size of the page, and input that would punish repeated
// scanning.
const std::string kPage = "https://site.example/blog/post.html?id=3";

// Holds just the two fields the tests compare. The defaulted comparison is what lets whole vectors
// be checked at once, order included.
struct Found {
  std::string url;
  std::string title;
  bool operator==(const Found&) const = default;
};

// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Found; otherwise a mismatch prints as raw bytes.
void PrintTo(const Found& video, std::ostream* out) {
  *out << video.url << " \"" << video.title << "\"";
}

// The default limit of 100 is above what any row of the table yields, so the cap matters only to
// tests that pass their own. A null left_out means the caller does not want the count.
std::vector<Found> found(const std::string& page, std::size_t most = 100,
                         std::size_t* left_out = nullptr) {
  std::vector<Found> out;
  for (const PageVideo& video : scan_page_videos(kPage, page, most, left_out))
    out.push_back({video.url, video.title});
  return out;
}

// For links the extension is read from the path only. "a.MP4?sig=1#t=3" counts, whatever the case,
// and keeps its query but loses the fragment; "x.php?f=y.mp4" has its extension in the query and
// "dir.mp4/" ends in a slash, so neither counts. A video's src needs no extension: "?id=4" is
// taken, while "?id=3" resolves to kPage itself and is dropped. "//cdn.example/t.m3u8" takes its
// scheme from the page.
TEST(PageVideos, WhatCountsAsAVideo) {
  // Titles, as the rows expect them: a title attribute goes before the link's text, and the text
  // loses its tags and has its white space collapsed. A repeated address keeps its first place and
  // its first title that isn't empty, so "B" survives "again", but the untitled a.mp4 takes "A
  // later" from a link further down. og:title applies to the meta videos even when it stands after
  // them.
  struct Row {
    const char* name;
    std::string page;
    std::vector<Found> videos;
  } rows[] = {
      {"a video's src and title",
       "<video src=\"clip.mp4\" title=\"My clip\" poster=\"p.jpg\"></video>",
       {{"https://site.example/blog/clip.mp4", "My clip"}}},
      {"a poster alone is no video", "<video poster=\"poster.mp4\"></video>", {}},
      {"sources inside video and audio, not elsewhere",
       "<VIDEO title='Two'><Source src='/a.webm' type='video/webm'><source src=\"b.mp4\"></VIDEO>"
       "<picture><source src=\"pic.mp4\"></picture><audio><source src=\"s.ogg\"></audio>",
       {{"https://site.example/a.webm", "Two"},
        {"https://site.example/blog/b.mp4", "Two"},
        {"https://site.example/blog/s.ogg", ""}}},
      {"og:video and its kin, titled by og:title wherever it stands",
       "<meta property=\"og:video\" content=\"https://cdn.example/v.mp4\">"
       "<meta property=\"og:video:secure_url\" content=\"https://cdn.example/v2.mp4\">"
       "<meta name=\"twitter:player:stream\" content=\"//cdn.example/t.m3u8\">"
       "<meta property=\"og:video:url\" content=\"https://cdn.example/v.mp4\">"
       "<meta property=\"og:title\" content=\"Big &amp; Small\">",
       {{"https://cdn.example/v.mp4", "Big & Small"},
        {"https://cdn.example/v2.mp4", "Big & Small"},
        {"https://cdn.example/t.m3u8", "Big & Small"}}},
      {"links to media files by their path's extension",
       "<a href=\"a.MP4?sig=1#t=3\">First <b>one</b>\n  here</a> <a href=\"page.html\">no</a>"
       "<a href=\"b.mp3\" title=\"Song\">text</a><a href=\"/live/x.m3u8\">Live</a>"
       "<a href=\"m.mpd\"><img src=\"t.jpg\"></a><a href=\"dir.mp4/\">no</a>"
       "<a href=\"x.php?f=y.mp4\">no</a>",
       {{"https://site.example/blog/a.MP4?sig=1", "First one here"},
        {"https://site.example/blog/b.mp3", "Song"},
        {"https://site.example/live/x.m3u8", "Live"},
        {"https://site.example/blog/m.mpd", ""}}},
      {"a link's text runs to its own end tag, not one of a longer name",
       "<a href=\"hd.mp4\"><abbr>HD</abbr> <audio></audio>Movie</A ><p>after</p>",
       {{"https://site.example/blog/hd.mp4", "HD Movie"}}},
      {"every listed extension",
       "<a href=1.mp4>a</a><a href=2.m4v>b</a><a href=3.mov>c</a><a href=4.webm>d</a>"
       "<a href=5.mkv>e</a><a href=6.ogv>f</a><a href=7.mp3>g</a><a href=8.m4a>h</a>"
       "<a href=9.ogg>i</a><a href=10.opus>j</a><a href=11.m3u8>k</a><a href=12.mpd>l</a>"
       "<a href=13.avi>no</a>",
       {{"https://site.example/blog/1.mp4", "a"},
        {"https://site.example/blog/2.m4v", "b"},
        {"https://site.example/blog/3.mov", "c"},
        {"https://site.example/blog/4.webm", "d"},
        {"https://site.example/blog/5.mkv", "e"},
        {"https://site.example/blog/6.ogv", "f"},
        {"https://site.example/blog/7.mp3", "g"},
        {"https://site.example/blog/8.m4a", "h"},
        {"https://site.example/blog/9.ogg", "i"},
        {"https://site.example/blog/10.opus", "j"},
        {"https://site.example/blog/11.m3u8", "k"},
        {"https://site.example/blog/12.mpd", "l"}}},
      {"a base address",
       "<head><base href=\"https://media.example/files/\"></head><video src=\"v.mp4\"></video>"
       "<a href=\"../a.mp4\">A</a><video src=\"\"><source src=\"#x\"></video>",
       {{"https://media.example/files/v.mp4", ""}, {"https://media.example/a.mp4", "A"}}},
      {"entities in attributes",
       "<video src=\"v.mp4?a=1&amp;b=2&#38;c=&#x33;\" title=\"&quot;Q&quot; &#39;s&#39; "
       "&lt;3\"></video>",
       {{"https://site.example/blog/v.mp4?a=1&b=2&c=3", "\"Q\" 's' <3"}}},
      {"each address once, its first title kept, in page order",
       "<a href=\"b.mp4\">B</a><video src=\"a.mp4\"></video><a href=\"./b.mp4\">again</a>"
       "<a href=\"a.mp4\">A later</a>",
       {{"https://site.example/blog/b.mp4", "B"}, {"https://site.example/blog/a.mp4", "A later"}}},
      {"only http(s)",
       "<video src=\"blob:https://site.example/1\"></video><video src=\"data:video/mp4;base64,AA\">"
       "</video><a href=\"ftp://f.example/x.mp4\">f</a><a href=\"javascript:play('x.mp4')\">j</a>"
       "<a href=\"http://plain.example/y.mp4\">y</a>",
       {{"http://plain.example/y.mp4", "y"}}},
      {"comments, scripts and styles hide what they hold",
       "<!-- <video src=\"old.mp4\"></video> --><script>var s = '<video src=\"js.mp4\">';</script>"
       "<style>a[href$='.mp4']{}</style><SCRIPT type=x>'<a href=\"j.mp4\">'</script >"
       "<video src=\"real.mp4\"></video>",
       {{"https://site.example/blog/real.mp4", ""}}},
      {"unquoted and single-quoted attributes, spaces around",
       "<video  SRC = 'one.mp4' ></video><video src=two.mp4></video><video src=\"  three.mp4 \">",
       {{"https://site.example/blog/one.mp4", ""},
        {"https://site.example/blog/two.mp4", ""},
        {"https://site.example/blog/three.mp4", ""}}},
      {"empty addresses and the page itself are no video",
       "<video src=\"\"></video><video src=\" #top \"></video><meta property=\"og:video\" "
       "content=\"\"><a href=\"?id=3\">self</a><video src=\"?id=4\"></video>",
       {{"https://site.example/blog/post.html?id=4", ""}}},
      {"a page cut inside a tag",
       "<video src=\"a.mp4\"></video><video src=\"b.mp4",
       {{"https://site.example/blog/a.mp4", ""}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Compares the whole vector, so an extra video, a missing one or a changed order fails the row
    // as surely as a wrong title does.
    EXPECT_EQ(found(row.page), row.videos);
  }
}

// A 5000-letter link text is cut to its first 120 letters, with no mark added where it ends.
TEST(PageVideos, LinkTitlesAreBounded) {
  const std::string long_text(5000, 'w');
  const std::vector<Found> videos = found("<a href=\"v.mp4\">" + long_text + "</a>");
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0].title, std::string(120, 'w'));
}

TEST(PageVideos, AtMostSoManyTheRestCounted) {
  std::string page;
  // i % 25 makes the last five links repeat v0 to v4, so 30 links hold 25 different addresses.
  for (int i = 0; i < 30; ++i) page += "<a href=\"v" + std::to_string(i % 25) + ".mp4\">x</a>";
  // Starts at a value the scan should not give, so a count that was never written would show.
  std::size_t left_out = 99;
  const std::vector<Found> videos = found(page, 10, &left_out);
  ASSERT_EQ(videos.size(), 10u);
  EXPECT_EQ(videos.back().url, "https://site.example/blog/v9.mp4");
  // 25 - 10 = 15. Repeats are not counted, or the result would be 20.
  EXPECT_EQ(left_out, 15u);  // 25 distinct addresses
}

// No time is measured: a scan that starts over at each tag shows up only as a test that runs very
// long.
TEST(PageVideos, APageOfTenThousandLinksAndOpenTagsIsReadOnce) {
  // Links that never close, then tags that never end: a scan that looks ahead from each would
  // take the square of the page.
  std::string page;
  // Neither the link nor the span is ever closed, so the search for a link's text meets no end tag
  // anywhere on the page.
  for (int i = 0; i < 10000; ++i) page += "<a href=\"/v/" + std::to_string(i) + ".mp4\"><span>";
  // Adds 600000 bytes of tags with no closing bracket, which must yield no video and not raise the
  // count.
  for (int i = 0; i < 200000; ++i) page += "<a ";
  std::size_t left_out = 0;
  const std::vector<PageVideo> videos = scan_page_videos(kPage, page, 1000, &left_out);
  EXPECT_EQ(videos.size(), 1000u);
  // 10000 links less the 1000 kept. Scanning goes on after the limit is reached, since the rest
  // still has to be counted.
  EXPECT_EQ(left_out, 9000u);
  EXPECT_EQ(videos[999].url, "https://site.example/v/999.mp4");
}

TEST(PageVideos, APageTooLargeIsRefusedWithItsReason) {
  // The video stands at the very start and would be found by a scan that read only the first part;
  // 9 MiB of spaces take the page past the limit, and it is refused as a whole.
  const std::string page = "<video src=\"a.mp4\"></video>" + std::string(9 * 1024 * 1024, ' ');
  std::string refused;
  std::size_t left_out = 5;
  EXPECT_TRUE(scan_page_videos(kPage, page, 10, &left_out, &refused).empty());
  EXPECT_NE(refused.find("larger than 8 MiB"), std::string::npos) << refused;
  // A refusal resets the count from 5 to 0, so a caller can't mistake an old number for videos
  // left out.
  EXPECT_EQ(left_out, 0u);
  // The same string is passed again while it still holds the first reason: a page that is read
  // must clear it. This call also passes null for left_out.
  scan_page_videos(kPage, "<video src=\"a.mp4\">", 10, nullptr, &refused);
  EXPECT_EQ(refused, "");
}

}  // namespace
}  // namespace zephyra::testing

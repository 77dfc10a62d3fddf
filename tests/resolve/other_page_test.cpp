// Another site's page, playlist and manifest: a page's videos offered as a listing's, picked by
// their addresses and named as the page names them; a playlist or manifest queued as one item
// of parts under its own address, in the container its codecs take.
#include <string>
#include <vector>

#include "resolve/address_id.h"
#include "resolve_rig.h"

namespace zephyra::testing {
namespace {

// Resolves pages, playlists and manifests of a site that is not the video site. A page takes two
// steps: dl_file leaves the videos it found in candidates, the test takes them from there, and
// start_download_list queues the picked addresses. A playlist or manifest skips the pick and goes
// straight into the table with a plan of parts. Every document that a resolution or a pick will
// read has to be on the local site beforehand.
class OtherPage : public ResolveTest {
 protected:
  void SetUp() override {
    ResolveTest::SetUp();
    context.site = VideoSite{"video.invalid", "video.invalid"};
  }

  // Puts up a stream of the given size and type and returns its full address, which is also the id
  // a listing gives that video.
  std::string media(const std::string& route, int64_t size, const std::string& type = "video/mp4") {
    demo::StreamOptions options;
    options.content_type = type;
    site.add_stream(route, size, options);
    return url(route);
  }
};

// The page shows five references to four videos: a.mp4 stands in the og:video meta and in a video
// element and is offered once. "media/b.webm" is relative to "/show" and so becomes
// "/media/b.webm". The link to about.html is no media file and is left out.
TEST_F(OtherPage, APageOffersTheVideosItShowsAndThePickQueuesThemByTheirNames) {
  const std::string a = media("/media/a.mp4", 1000);
  const std::string b = media("/media/b.webm", 2000, "video/webm");
  const std::string c = media("/media/c.mp4", 3000);
  const std::string d = media("/media/0042.mp4", 4000);
  site.add_page("/show", "<html><head><title>A show</title>"
                         "<meta property=\"og:video\" content=\"" + a + "\"></head><body>"
                         "<video src=\"/media/a.mp4\" title=\"Opening\"></video>"
                         "<video><source src=\"media/b.webm\" type=\"video/webm\"></video>"
                         "<a href=\"/media/c.mp4\">The <b>second</b> part</a>"
                         "<a href=\"/about.html\">About</a>"
                         "<a href=\"" + d + "\"></a></body></html>");
  const Resolution result = dl_file(context, url("/show"), true, true);
  // A page only offers its videos; the table stays empty until some are picked.
  ASSERT_EQ(result.outcome, Resolution::Outcome::listing) << result.reason;
  EXPECT_EQ(table.download_count(), 0);
  const auto found = candidates.take_pending();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ids, (std::vector<std::string>{a, b, c, d}));
  ASSERT_EQ(found->titles.size(), 4u);
  // The link's text with its inner tags removed.
  EXPECT_EQ(found->titles[2], "The second part");
  EXPECT_EQ(found->titles[3], "0042");  // no title given: its name

  // Picks the last two of four, so the checks below also show that videos not picked stay out of
  // the table.
  start_download_list(context, {found->ids[2], found->ids[3]});
  ASSERT_EQ(table.download_count(), 2);
  EXPECT_EQ(table.at(0)->url, c);
  EXPECT_EQ(table.at(0)->name, "The second part.mp4");
  EXPECT_EQ(table.at(0)->id, address_id(c));
  // The page names no size, so 3000 can only come from asking the picked address itself.
  EXPECT_EQ(table.at(0)->expected_size, 3000);
  EXPECT_EQ(table.at(1)->name, "0042.mp4");
  EXPECT_EQ(table.at(1)->expected_size, 4000);
}

// The page's title stands in only when a single video has none of its own. On the page of four
// videos above, the untitled one fell back to its file name "0042", not to "A show".
TEST_F(OtherPage, APageOfOneUntitledVideoNamesItAfterThePage) {
  media("/v/9f3e.mp4", 500);
  site.add_page("/watch/9f3e", "<title>Harbour Lights</title><video src=\"/v/9f3e.mp4\"></video>");
  ASSERT_EQ(dl_file(context, url("/watch/9f3e"), true, true).outcome, Resolution::Outcome::listing);
  const auto found = candidates.take_pending();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->titles, std::vector<std::string>{"Harbour Lights"});
  start_download_list(context, found->ids);
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->name, "Harbour Lights.mp4");
}

// The second page does hold a video and is refused all the same, because with listing_fallback off
// the address has to be the media itself. A restored entry therefore can't turn into a listing
// that waits for a pick.
TEST_F(OtherPage, APageThatGivesNothingSaysWhy) {
  site.add_page("/empty", "<html><title>Nothing</title><p>words <a href=\"/x.html\">x</a></p></html>");
  site.add_page("/picked-page", "<video src=\"/v.mp4\"></video>");
  const struct Row {
    const char* route;
    bool listing_fallback;
    const char* reason;
  } rows[] = {
      {"/empty", true, "no video on the page"},
      // A picked or restored address must be a video itself.
      {"/picked-page", false, "a page, not a video"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.route);
    const Resolution result = dl_file(context, url(row.route), row.listing_fallback, true);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, row.reason);
    // Neither failure leaves a listing behind or adds an item.
    EXPECT_FALSE(candidates.pick_pending());
    EXPECT_EQ(table.download_count(), 0);
  }
}

// Three segments of 2, 2 and 1.5 seconds. The ENDLIST tag marks the playlist as complete; without
// it HLS treats it as live and still growing. The segment files are not put up in these tests, as
// queueing reads only the playlist.
constexpr const char* kMediaPlaylist =
    "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
    "#EXTINF:2.0,\nseg0.ts\n#EXTINF:2.0,\nseg1.ts\n#EXTINF:1.5,\nseg2.ts\n#EXT-X-ENDLIST\n";

// Name and id come from the address asked, never from a variant or a segment: the master at
// "/master.m3u8" is named "master" although its parts are listed in "/low/index.m3u8". Where no
// codecs are given, the container is mp4.
TEST_F(OtherPage, APlaylistOrManifestIsOneItemOfPartsUnderItsAddress) {
  site.add_page("/live/Night%20Train.m3u8", kMediaPlaylist, 200, "application/vnd.apple.mpegurl");
  site.add_page("/plain/clip.m3u8", kMediaPlaylist, 200, "text/plain");
  // The variant's address is relative, so the media playlist must be up at "/low/index.m3u8"
  // before the master is resolved. Its vp09 and opus codecs lead to webm.
  site.add_page("/master.m3u8",
                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"vp09.00.10.08,opus\"\n"
                "low/index.m3u8\n",
                200, "application/x-mpegurl");
  site.add_page("/low/index.m3u8", kMediaPlaylist, 200, "application/vnd.apple.mpegurl");
  // Four seconds in segments of two make two media segments; with the initialization segment the
  // plan has 3 parts.
  site.add_page("/dash/talk.mpd",
                "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
                "mediaPresentationDuration=\"PT4S\"><Period><AdaptationSet mimeType=\"video/mp4\">"
                "<Representation id=\"v\" bandwidth=\"500000\" codecs=\"avc1.4d401f\">"
                "<SegmentList duration=\"2\"><Initialization sourceURL=\"v/init.mp4\"/>"
                "<SegmentURL media=\"v/1.m4s\"/><SegmentURL media=\"v/2.m4s\"/></SegmentList>"
                "</Representation></AdaptationSet></Period></MPD>",
                200, "application/dash+xml");
  const struct Row {
    const char* route;
    const char* file;
    int64_t parts;
  } rows[] = {
      {"/live/Night%20Train.m3u8", "Night Train.mp4", 3},
      {"/plain/clip.m3u8", "clip.mp4", 3},         // a generic type with a playlist's name
      {"/master.m3u8", "master.webm", 3},          // the variant's codecs name the container
      {"/dash/talk.mpd", "talk.mp4", 3},           // its init counted
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.route);
    const std::string address = url(row.route);
    const Resolution result = dl_file(context, address, true, true);
    ASSERT_EQ(result.outcome, Resolution::Outcome::queued) << result.reason;
    const auto item = last_item();
    EXPECT_EQ(item->url, address);
    EXPECT_EQ(item->address, address);
    EXPECT_EQ(item->id, address_id(address));
    EXPECT_EQ(item->name, row.file);
    ASSERT_NE(item->plan, nullptr);
    EXPECT_FALSE(item->plan->audio_only);
    EXPECT_EQ(part_count(*item->plan), row.parts);
    // The item's own counter has to agree with its plan, which is counted separately by
    // part_count.
    EXPECT_EQ(item->parts_total.load(), row.parts);
    // The plan's title is the item's name without its extension, such as "Night Train" for "Night
    // Train.mp4".
    EXPECT_EQ(item->plan->title, item->name.substr(0, item->name.rfind('.')));
  }
  // The same playlist again is the same item.
  EXPECT_EQ(dl_file(context, url("/plain/clip.m3u8"), true, true).reason, "already in the list");
}

// The codecs list names video and audio; only mp4a counts for the container, so the item is an
// .m4a. The name follows the master's address and not the variant "v.m3u8".
TEST_F(OtherPage, AudioOnlyKeepsThePlaylistsAudioInItsOwnContainer) {
  // The setting has to be in place before dl_file, which fixes both the plan and the extension.
  settings.set(Setting::audioonly, 1);
  site.add_page("/a/master.m3u8",
                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"avc1.4d401f,mp4a.40.2\"\n"
                "v.m3u8\n",
                200, "application/vnd.apple.mpegurl");
  site.add_page("/a/v.m3u8", kMediaPlaylist, 200, "application/vnd.apple.mpegurl");
  ASSERT_EQ(dl_file(context, url("/a/master.m3u8"), true, true).outcome, Resolution::Outcome::queued);
  ASSERT_NE(last_item()->plan, nullptr);
  EXPECT_TRUE(last_item()->plan->audio_only);
  EXPECT_EQ(last_item()->name, "master.m4a");
}

TEST_F(OtherPage, APlaylistTheReaderRefusesSaysWhy) {
  // The type announces a playlist, but the text lacks the #EXTM3U line every HLS playlist starts
  // with.
  site.add_page("/bad.m3u8", "not a playlist at all\n", 200, "application/vnd.apple.mpegurl");
  const Resolution result = dl_file(context, url("/bad.m3u8"), true, true);
  EXPECT_TRUE(result.failed());
  EXPECT_FALSE(result.reason.empty());
  // Only the word "playlist" is required, so the reader can change its wording without breaking
  // this test.
  EXPECT_NE(result.reason.find("playlist"), std::string::npos) << result.reason;
  EXPECT_EQ(table.download_count(), 0);
}

}  // namespace
}  // namespace zephyra::testing

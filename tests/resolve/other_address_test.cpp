// Another site's address asked once and judged by its answer: a media file becomes an item of
// its own address, id and name; an answer that is no video is refused with why; the stored
// queue, the restore and the history know the item by its address.
#include <memory>
#include <string>

#include "manager/settings_store.h"
#include "resolve/address_id.h"
#include "resolve/restore.h"
#include "resolve_rig.h"
#include "support/file_bytes.h"
#include "talvik_proc/sidecar.h"
#include "text/lines.h"

namespace zephyra::testing {
namespace {

// Resolves addresses on a local server that the context takes for a foreign site, and checks the
// fields of the queued item or the reason for a refusal. A test puts a file up with media, which
// returns its address, asks it through resolve_address, and reads the table. Tests that also need
// the video site call start_video_site first, which points context.site at a second server.
// Settings, table and candidates come from ResolveTest and are shared by all steps of one test.
class OtherAddress : public ResolveTest {
 protected:
  // Names under .invalid are reserved and never resolve, so no address of the local server can be
  // taken for the video site's.
  void SetUp() override {
    ResolveTest::SetUp();
    // The local site plays another site: the video site is elsewhere.
    context.site = VideoSite{"video.invalid", "video.invalid"};
  }

  // Asks with the listing fallback on. With force set, a video the history already knows is queued
  // all the same.
  Resolution resolve_address(const std::string& address, bool force = false) {
    return dl_file(context, address, true, true, force);
  }

  // The video site on a server of its own, beside the one that plays another site.
  std::string start_video_site() {
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so only
    // compile in void functions.
    EXPECT_TRUE(video_site.start());
    const std::string video_host = video_site.base_url().substr(std::string("http://").size());
    context.site = VideoSite{video_host, video_host};
    return video_host;
  }

  // Answers nothing until start_video_site has run; tests without it leave it idle.
  demo::DemoSite video_site;

  // The stream is registered under the route as written, escapes included, and must be up before
  // its address is asked.
  std::string media(const std::string& route, int64_t size, const std::string& type) {
    demo::StreamOptions options;
    options.content_type = type;
    site.add_stream(route, size, options);
    return url(route);
  }
};

// The name is the last path segment, decoded, so "Harbour%20Lights.mp4" gets its space back. If
// the segment has no extension, the type supplies one: "/get" as video/webm becomes "get.webm". An
// octet stream says nothing about its content, and there the .mkv in the name decides.
TEST_F(OtherAddress, AMediaAnswerIsQueuedByItsAddress) {
  const struct Row {
    const char* name;
    const char* route;
    const char* type;
    const char* file;
  } rows[] = {
      {"video/mp4", "/clips/Harbour%20Lights.mp4", "video/mp4", "Harbour Lights.mp4"},
      {"a video type with no name", "/get", "video/webm", "get.webm"},
      {"an octet stream named .mkv", "/files/talk.mkv", "application/octet-stream", "talk.mkv"},
      {"audio", "/a/Song.mp3", "audio/mpeg", "Song.mp3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    while (table.download_count() > 0) table.remove(0);
    const std::string address = media(row.route, 4321, row.type);
    const Resolution result = resolve_address(address);
    ASSERT_EQ(result.outcome, Resolution::Outcome::queued) << result.reason;
    const auto item = last_item();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->url, address);
    EXPECT_EQ(item->address, address);
    // The id is computed from the address alone, so the history, the sidecar and a restore all
    // arrive at the same one without asking the server.
    EXPECT_EQ(item->id, address_id(address));
    EXPECT_EQ(item->name, row.file);
    EXPECT_EQ(item->path, dir.path() + "/" + row.file);
    EXPECT_EQ(item->expected_size, 4321);
    EXPECT_EQ(item->stream_type, row.type);
    // No plan means the address is fetched as a single plain file; parts come in only for
    // audio-only items, playlists and manifests.
    EXPECT_EQ(item->plan, nullptr);
  }
}

// A clear type beats the name: "/named.mp4" sent as text/plain is refused. The name counts only
// for an octet stream, and ".zip" is no video's. Status comes before type, so "/gone.mp4" is
// reported as HTTP 404 and not as a page.
TEST_F(OtherAddress, AnAnswerThatIsNoVideoIsRefusedWithWhy) {
  site.add_page("/notes.txt", "just words", 200, "text/plain; charset=utf-8");
  site.add_page("/named.mp4", "words with a video's name", 200, "text/plain");
  site.add_page("/gone.mp4", "<h1>Not Found</h1>", 404);
  // Everything but the status fits a video, so the 503 alone must cause the refusal.
  demo::StreamOptions broken;
  broken.status = 503;
  site.add_stream("/busy.mp4", 100, broken);
  site.add_page("/data.zip", "PK", 200, "application/octet-stream");
  const struct Row {
    std::string address;
    const char* reason;
  } rows[] = {
      {url("/notes.txt"), "not a video: text/plain"},
      {url("/named.mp4"), "not a video: text/plain"},
      {url("/data.zip"), "not a video: application/octet-stream"},
      {url("/gone.mp4"), "HTTP 404"},
      {url("/busy.mp4"), "HTTP 503"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    const Resolution result = resolve_address(row.address);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, row.reason);
    // A refusal leaves neither an item in the table nor a listing waiting for a pick.
    EXPECT_EQ(table.download_count(), 0);
    EXPECT_FALSE(candidates.pick_pending());
  }
  EXPECT_TRUE(saves.empty());
}

// A master playlist's variant is read no further than a playlist may be long.
TEST_F(OtherAddress, AVariantPlaylistLongerThanAPlaylistMayBeIsRefusedUnread) {
  // The variant's address is relative to the master's, so "huge.m3u8" is asked as
  // "/live/huge.m3u8".
  site.add_page("/live/master.m3u8",
                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nhuge.m3u8\n", 200,
                "application/vnd.apple.mpegurl");
  demo::StreamOptions playlist;
  playlist.content_type = "application/vnd.apple.mpegurl";
  // 64 << 20 is 67108864 bytes, sixteen times the 4 MiB limit the reason names.
  site.add_stream("/live/huge.m3u8", int64_t{64} << 20, playlist);
  const Resolution result = resolve_address(url("/live/master.m3u8"));
  EXPECT_TRUE(result.failed());
  EXPECT_EQ(result.reason, "the variant playlist " + url("/live/huge.m3u8") +
                               " could not be fetched: the answer is larger than 4 MiB");
  EXPECT_EQ(table.download_count(), 0);
}

// The size comes from the answer at the end of the redirect, but url and name come from the
// address asked: "/short/x" gives "x", and the type adds ".mp4". "real.mp4" must not show up in
// the name.
TEST_F(OtherAddress, ARedirectIsFollowedAndTheAddressAskedKeepsTheItem) {
  const std::string file = media("/cdn/real.mp4", 999, "video/mp4");
  site.add_redirect("/short/x", file);
  const Resolution result = resolve_address(url("/short/x"));
  ASSERT_EQ(result.outcome, Resolution::Outcome::queued) << result.reason;
  EXPECT_EQ(last_item()->url, url("/short/x"));
  EXPECT_EQ(last_item()->expected_size, 999);
  EXPECT_EQ(last_item()->name, "x.mp4");
}

// No codecs are named here, so the audio container follows from the stream's type alone: mp4 gives
// m4a, webm gives mka, ogg stays ogg.
TEST_F(OtherAddress, AudioOnlyGivesAPlanOfOneWholePartInAnAudioContainer) {
  // Set before the first resolution, because that is when the plan and the name's extension are
  // chosen.
  settings.set(Setting::audioonly, 1);
  const struct Row {
    const char* route;
    const char* type;
    const char* file;
  } rows[] = {
      {"/v/clip.mp4", "video/mp4", "clip.m4a"},
      {"/v/clip.webm", "video/webm", "clip.mka"},
      {"/v/clip.ogv", "video/ogg", "clip.ogg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.route);
    const std::string address = media(row.route, 2000, row.type);
    ASSERT_EQ(resolve_address(address).outcome, Resolution::Outcome::queued);
    const auto item = last_item();
    EXPECT_EQ(item->name, row.file);
    ASSERT_NE(item->plan, nullptr);
    EXPECT_TRUE(item->plan->audio_only);
    ASSERT_EQ(item->plan->tracks.size(), 1u);
    ASSERT_EQ(item->plan->tracks[0].parts.size(), 1u);
    const MediaPart& part = item->plan->tracks[0].parts[0];
    EXPECT_EQ(part.url, address);
    // Offset and length of -1 mean no byte range: the part is the whole resource.
    EXPECT_EQ(part.offset, -1);
    EXPECT_EQ(part.length, -1);
    EXPECT_EQ(item->parts_total.load(), 1);
    EXPECT_EQ(item->url, address);
  }
}

// The site's own streams too: the chosen stream is one file of which only the audio is kept.
TEST_F(OtherAddress, AudioOnlyKeepsTheAudioOfTheSitesStreamsToo) {
  start_video_site();
  settings.set(Setting::audioonly, 1);
  // The codecs decide the extension where they are given: mp4a goes into .m4a, opus into .opus.
  // The last two rows name none and end up as .mka.
  const struct Row {
    const char* id;
    const char* type;
    const char* file;
  } rows[] = {
      {"AacVideo1", "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "Aac.m4a"},
      {"OpusVide1", "video/webm; codecs=\"vp9, opus\"", "Opus.opus"},
      {"WebmVide1", "video/webm", "Webm.mka"},     // no codecs named: Matroska takes any audio
      {"FlvVideo1", "video/x-flv", "Flv.mka"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const std::string stream = video_site.base_url() + "/s/" + row.id;
    video_site.add_stream("/s/" + std::string(row.id), 800);
    // The title is the expected name up to its last dot, "Opus.opus" giving "Opus", so the
    // extension compared later can only come from the resolution.
    const std::string title = std::string(row.file).substr(0, std::string(row.file).rfind('.'));
    video_site.add_page("/watch?v=" + std::string(row.id),
                        watch_page(title, {{{"url", stream}, {"type", row.type}}}));
    resolve(row.id);
    const auto item = last_item();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, row.id);
    EXPECT_EQ(item->name, row.file);
    // For a video of the site, url is the chosen stream and address stays empty; an item of
    // another site has its own address in both.
    EXPECT_EQ(item->url, stream);
    EXPECT_TRUE(item->address.empty());
    ASSERT_NE(item->plan, nullptr);
    EXPECT_TRUE(item->plan->audio_only);
    ASSERT_EQ(item->plan->tracks.size(), 1u);
    // Only url is set here, so the comparison also demands that every other member of the part
    // keeps its default.
    EXPECT_EQ(item->plan->tracks[0].parts, std::vector<MediaPart>{MediaPart{.url = stream}});
  }
}

TEST_F(OtherAddress, TheHistoryKnowsItByTheIdOfItsAddress) {
  const std::string address = media("/v/old.mp4", 300, "video/mp4");
  const HistoryEntry before{address_id(address), "old", "video/mp4", "", 300, "/x/old.mp4", 7};
  std::vector<std::string> asked;
  // Returns the same entry whatever id it is given, so the list of asked ids is what proves the
  // right one was looked up. It holds references to locals and must not be called once the test
  // body has ended.
  context.downloaded_before = [&](const std::string& id) -> std::optional<HistoryEntry> {
    asked.push_back(id);
    return before;
  };
  const Resolution skipped = resolve_address(address);
  EXPECT_EQ(skipped.outcome, Resolution::Outcome::already_downloaded);
  EXPECT_EQ(skipped.downloaded, before);
  // The history is consulted before the network: a known video costs not even one request.
  EXPECT_TRUE(site.requests_for("/v/old.mp4").empty());
  EXPECT_EQ(asked, std::vector<std::string>{address_id(address)});

  const Resolution forced = resolve_address(address, true);
  EXPECT_EQ(forced.outcome, Resolution::Outcome::queued) << forced.reason;
}

// Two items go in, a video of the site and one of another address, and come back through the
// stored text in the same order.
TEST_F(OtherAddress, TheStoredQueueHoldsTheAddressAndTheRestoreFindsThePartialFileAgain) {
  // A video of the site beside it: stored by its id as ever.
  const std::string video_host = start_video_site();
  video_site.add_stream("/s/site", 700);
  video_site.add_page("/watch?v=Site00001",
                      watch_page("Site video", {{{"url", video_site.base_url() + "/s/site"},
                                                 {"type", "video/mp4"}}}));
  resolve("Site00001");
  const std::string address = media("/v/8812.mp4", 5000, "video/mp4");
  ASSERT_EQ(resolve_address(address).outcome, Resolution::Outcome::queued);
  ASSERT_EQ(table.download_count(), 2);
  const std::string stored = format_dllist(table);
  // One CRLF line for each item in table order. A foreign item is stored by its address, since its
  // id is derived from that.
  EXPECT_EQ(stored, "Site00001\r\n" + address + "\r\n");

  // The run that queued it wrote part of the file, named as the listing named the video.
  const std::string partial = dir.file("Harbour Lights.mp4");
  // 1200 of 5000 bytes, under a name the address would not give: "/v/8812.mp4" alone leads to
  // "8812.mp4". If the restored path equals this one, it was taken from the sidecar.
  write_file(partial, std::string(1200, 'x'));
  ASSERT_TRUE(write_sidecar(sidecar_path(dir.path(), address_id(address)),
                            {5000, partial, "Harbour Lights.mp4", "mp4"}));

  // A second, empty table plays the next run; folder, settings and both servers stay the same.
  DownloadTable restored;
  ResolverContext again{VideoSite{video_host, video_host}, restored, settings, candidates, [] {}};
  // Called directly and not on a thread, so the restore has finished when the table is checked.
  restore_thread(again, split_lines(stored));
  ASSERT_EQ(restored.download_count(), 2);
  EXPECT_EQ(restored.at(0)->id, "Site00001");
  const auto item = restored.at(1);
  EXPECT_EQ(item->url, address);
  EXPECT_EQ(item->id, address_id(address));
  EXPECT_EQ(item->path, partial);
  // Storing the restored table gives the same text again, so nothing is lost or reordered from run
  // to run.
  EXPECT_EQ(format_dllist(restored), stored);
}

}  // namespace
}  // namespace zephyra::testing

// A person's choice of one video's stream: the offer read without queuing anything, and the
// address queued with the chosen stream instead of the quality setting's.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "resolve/media_offers.h"
#include "resolve/media_sources.h"
#include "resolve/stream_offer.h"
#include "resolve_rig.h"
#include "support/media_maker.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

// Streams are numbered from 0 in page order, and a pick names that number. The sizes 300, 900 and
// 100 differ, so a wrong stream shows up in the size as well as in the address.
class StreamChoice : public ResolveTest {
 protected:
  // Three streams, none of them the first by size: large takes stream 1, small stream 2.
  std::string serve_three(const std::string& id) {
    // The id is part of every stream's path, so videos served one after another in a test never
    // share a stream address. The parameters stand in a different order in each stream, so they
    // have to be found by key and not by position.
    const std::string prefix = "/choice/" + id + "/";
    serve_watch(id, "Clip " + id,
                {{{"url", stream_url(prefix + "0", 300)}, {"quality", "medium"}, {"type", "video/webm"}},
                 {{"quality", "large"}, {"url", stream_url(prefix + "1", 900)}, {"type", "video/mp4"}},
                 {{"url", stream_url(prefix + "2", 100)}, {"type", "video/x-flv"}, {"quality", "small"}}});
    return watch_address(context.site, id);
  }
};

TEST_F(StreamChoice, AWatchPageOffersEveryStreamWithItsProbedSize) {
  const std::string address = serve_three("offer1");
  const auto offers = read_stream_offers(context, address);
  // Stops the test here when there is no offer, since the lines below read through it.
  ASSERT_TRUE(offers);
  EXPECT_EQ(offers->reason, "");
  EXPECT_EQ(offers->title, "Clip offer1");
  struct Row {
    const char* quality;
    const char* type;
    int64_t size;
  };
  const Row rows[] = {{"medium", "video/webm", 300}, {"large", "video/mp4", 900}, {"small", "video/x-flv", 100}};
  // The loop indexes the offers by row, so a differing count has to end the test first.
  ASSERT_EQ(offers->streams.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(offers->streams[i].quality, rows[i].quality);
    EXPECT_EQ(offers->streams[i].type, rows[i].type);
    EXPECT_EQ(offers->streams[i].size, rows[i].size);
    // The offers keep page order: offer i leads to the path ending in i, not to the largest or
    // best stream first.
    EXPECT_EQ(offers->streams[i].address, url("/choice/offer1/" + std::to_string(i)));
  }
  // An offer queues nothing and saves nothing.
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_TRUE(saves.empty());
}

TEST_F(StreamChoice, TheChosenStreamIsQueuedOverTheSettings) {
  struct Row {
    const char* name;
    bool audio_setting;
    // The pick's first value is the stream number, with -1 leaving the stream to the quality
    // setting; the second asks for the audio alone.
    StreamPick pick;
    int stream;             // the queued stream's number, -1 for nothing
    const char* extension;
    bool audio_only;
    const char* reason;
  };
  const Row rows[] = {
      {"the smallest over large", false, {2, false}, 2, "flv", false, ""},
      {"the first, by no size", false, {0, false}, 0, "webm", false, ""},
      {"audio only of the setting's stream", false, {-1, true}, 1, "m4a", true, ""},
      {"audio only of a chosen stream", false, {0, true}, 0, "mka", true, ""},
      {"a whole stream over the audio-only setting", true, {2, false}, 2, "flv", false, ""},
      {"a stream the page no longer has", false, {3, false}, -1, "", false,
       "the page no longer offers the chosen stream"},
  };
  // Quality 0 is large, which is stream 1. The rows that pick 2 or 0 therefore show the pick
  // winning over the setting, and the row with -1 shows the setting still deciding.
  settings.set(Setting::qualitytosave, 0);
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    SCOPED_TRACE(row.name);
    // Set in every row, because one row turns it on and the next must not inherit it. In that row
    // the pick asks for a whole stream, and the pick wins.
    settings.set(Setting::audioonly, row.audio_setting);
    // The table keeps the items of earlier rows, so each row uses an id of its own and compares
    // the count with the one taken just before its call.
    const std::string id = "pick" + std::to_string(r);
    const std::string address = serve_three(id);
    const int before = table.download_count();

    const Resolution result = dl_file(context, address, false, true, false, &row.pick);

    // A stream number past the page's last one, 3 where 0 to 2 exist, fails with a reason; it does
    // not fall back to the quality setting. Nothing was queued, so the last item would belong to
    // an earlier row and must not be checked.
    if (row.stream < 0) {
      EXPECT_TRUE(result.failed());
      EXPECT_EQ(result.reason, row.reason);
      EXPECT_EQ(table.download_count(), before);
      continue;
    }
    ASSERT_EQ(result.outcome, Resolution::Outcome::queued) << result.reason;
    ASSERT_EQ(table.download_count(), before + 1);
    const auto item = last_item();
    const std::string stream = url("/choice/" + id + "/" + std::to_string(row.stream));
    EXPECT_EQ(item->url, stream);
    EXPECT_EQ(item->id, id);
    EXPECT_EQ(item->name, "Clip " + id + "." + row.extension);
    // Indexed by stream number, in the order serve_three lists them: picking 2 expects 100.
    constexpr int64_t kSizes[] = {300, 900, 100};
    EXPECT_EQ(item->expected_size, kSizes[row.stream]);
    // A whole stream is queued without a plan; only an audio-only item carries one. This has to be
    // an assertion, because the plan is read next.
    ASSERT_EQ(item->plan != nullptr, row.audio_only);
    if (row.audio_only) {
      EXPECT_TRUE(item->plan->audio_only);
      // The plan is a single track with a single part, whose address is the chosen stream itself,
      // the same one the item carries.
      ASSERT_EQ(item->plan->tracks.size(), 1u);
      ASSERT_EQ(item->plan->tracks[0].parts.size(), 1u);
      EXPECT_EQ(item->plan->tracks[0].parts[0].url, stream);
    }
  }
}

TEST_F(StreamChoice, AMediaFileOffersItself) {
  // A second site, apart from the one that serves the watch pages, so the address is taken as a
  // plain media file. Its single offer points back to that same address.
  demo::DemoSite other;
  ASSERT_TRUE(other.start());
  demo::StreamOptions options;
  options.content_type = "video/mp4";
  other.add_stream("/files/clip.mp4", 4321, options);
  const auto offers = read_stream_offers(context, other.base_url() + "/files/clip.mp4");
  ASSERT_TRUE(offers);
  EXPECT_EQ(offers->reason, "");
  ASSERT_EQ(offers->streams.size(), 1u);
  EXPECT_EQ(offers->streams[0].size, 4321);
  EXPECT_EQ(offers->streams[0].type, "video/mp4");
  EXPECT_EQ(offers->streams[0].address, other.base_url() + "/files/clip.mp4");
}

// Representation ids name the segments, so the plan shows which one was chosen.
const std::string kManifest =
    "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
    "mediaPresentationDuration=\"PT4S\"><Period>"
    "<AdaptationSet contentType=\"video\"><SegmentTemplate duration=\"2\" "
    "media=\"$RepresentationID$-$Number$.m4s\" initialization=\"$RepresentationID$-init.mp4\"/>"
    "<Representation id=\"hd\" bandwidth=\"2000000\" width=\"1280\" height=\"720\" codecs=\"avc1.64001f\"/>"
    "<Representation id=\"sd\" bandwidth=\"500000\" width=\"640\" height=\"360\" codecs=\"avc1.4d401e\"/>"
    "</AdaptationSet><AdaptationSet contentType=\"audio\"><SegmentTemplate duration=\"2\" "
    "media=\"$RepresentationID$-$Number$.m4s\" initialization=\"$RepresentationID$-init.mp4\"/>"
    "<Representation id=\"snd\" bandwidth=\"128000\" codecs=\"mp4a.40.2\"/></AdaptationSet>"
    "</Period></MPD>\n";

TEST(DashOffers, TheVideoRepresentationsAreOfferedAndTheChosenOneRead) {
  const std::string address = "https://cdn.example/show/manifest.mpd";
  std::string reason;
  const std::vector<MediaOffer> offers = dash_offers(address, kManifest, reason);
  EXPECT_EQ(reason, "");
  // The manifest holds three representations, but the audio one is not offered on its own; it
  // comes along with whichever video is chosen.
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0].resolution, "1280x720");
  EXPECT_EQ(offers[0].bandwidth, 2000000);
  EXPECT_EQ(offers[1].resolution, "640x360");
  EXPECT_EQ(offers[1].codecs, "avc1.4d401e");
  struct Row {
    const char* name;
    // The first value is the quality, 0 for large and 2 for small; the last is the number of the
    // offered representation, with -1 for no choice.
    MediaChoice choice;
    const char* video;  // the first video part, empty when no video is kept
    const char* reason;
  };
  // The first two rows set the quality against the choice, so only a choice that overrules it
  // passes: large with number 1 must give sd, small with number 0 must give hd.
  const Row rows[] = {
      {"the second over large", {0, false, 1}, "https://cdn.example/show/sd-1.m4s", ""},
      {"the first over small", {2, false, 0}, "https://cdn.example/show/hd-1.m4s", ""},
      {"no choice: the quality", {2, false, -1}, "https://cdn.example/show/sd-1.m4s", ""},
      {"beyond the offer", {0, false, 2}, "", "the manifest no longer offers the chosen stream"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_dash(address, kManifest, row.choice);
    EXPECT_EQ(read.reason, row.reason);
    // The row beyond the offer has no plan to look into; its reason was checked above.
    if (!read.plan) continue;
    // Video is the first track and audio the second. The choice changes the video track only, so
    // snd is expected in each row that has a plan. The first part is segment 1, not the
    // initialization segment.
    ASSERT_EQ(read.plan->tracks.size(), 2u);
    ASSERT_FALSE(read.plan->tracks[0].parts.empty());
    EXPECT_EQ(read.plan->tracks[0].parts[0].url, row.video);
    EXPECT_EQ(read.plan->tracks[1].parts[0].url, "https://cdn.example/show/snd-1.m4s");
  }
}

// A master playlist of two variants made by ffmpeg: v0 the clip's 320x180, v1 160x90.
class MasterChoice : public ResolveTest {
 protected:
  // Making media is slow, so the clip and its playlists are made once for the suite and shared by
  // its tests through the static members.
  static void SetUpTestSuite() {
    media_ = std::make_unique<TempDir>();
    const MadeMedia clip = make_clip(media_->path(), {.seconds = 2});
    fs::create_directory(media_->file("hls"));
    // If the clip could not be made, its failed result is passed on, so SetUp reports that error
    // instead of a later one about playlists.
    hls_ = clip.ok() ? make_hls(clip.path, media_->file("hls"), {.two_variants = true}) : clip;
  }
  static void TearDownTestSuite() { media_.reset(); }

  void SetUp() override {
    ResolveTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests never work with
    // half-made media.
    ASSERT_TRUE(hls_.ok()) << hls_.error;
    ASSERT_TRUE(other.start());
    // Every made file is served under its own name in one folder, so relative names in the
    // playlists still lead to the right files. The content type follows the extension: playlists
    // as such, the rest as transport stream segments.
    for (const auto& entry : fs::directory_iterator(media_->file("hls"))) {
      demo::StreamOptions options;
      options.content_type = entry.path().extension() == ".m3u8" ? "application/vnd.apple.mpegurl"
                                                                 : "video/mp2t";
      ASSERT_TRUE(other.add_file("/hls/" + entry.path().filename().string(), entry.path().string(),
                                 options));
    }
    master = other.base_url() + "/hls/master.m3u8";
  }

  static inline std::unique_ptr<TempDir> media_;
  static inline MadeMedia hls_;
  // Unlike the shared media, the site belongs to one test, as gtest builds a new fixture object
  // for each; the master's address is therefore set in SetUp.
  demo::DemoSite other;
  std::string master;
};

TEST_F(MasterChoice, EachVariantIsOfferedWithItsResolution) {
  const auto offers = read_stream_offers(context, master);
  ASSERT_TRUE(offers);
  EXPECT_EQ(offers->reason, "");
  ASSERT_EQ(offers->streams.size(), 2u);
  EXPECT_EQ(offers->streams[0].quality, "320x180");
  EXPECT_EQ(offers->streams[1].quality, "160x90");
  for (const StreamOffer& offer : offers->streams) {
    // The bandwidth depends on the encoder, so only its presence can be checked, not a number.
    EXPECT_GT(offer.bandwidth, 0);
    EXPECT_FALSE(offer.audio_alone);
  }
  EXPECT_EQ(table.download_count(), 0);
}

TEST_F(MasterChoice, TheChosenVariantsPartsArePlanned) {
  struct Row {
    const char* name;
    int32_t quality;
    StreamPick pick;
    const char* segments;  // how the first part's name starts
    bool audio_only;
  };
  // Each quality setting points to the other variant than the pick, so a pick that was ignored
  // would show the wrong segment prefix.
  const Row rows[] = {
      {"the small variant over large", 0, {1, false}, "v1_", false},
      {"the large variant over small", 2, {0, false}, "v0_", false},
      {"audio only of the small variant", 0, {1, true}, "v1_", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    settings.set(Setting::qualitytosave, row.quality);
    const Resolution result = dl_file(context, master, false, true, true, &row.pick);
    ASSERT_EQ(result.outcome, Resolution::Outcome::queued) << result.reason;
    const auto item = last_item();
    // The item keeps the master's address; which variant was chosen shows only in the parts of its
    // plan.
    EXPECT_EQ(item->url, master);
    ASSERT_TRUE(item->plan);
    EXPECT_EQ(item->plan->audio_only, row.audio_only);
    ASSERT_EQ(item->plan->tracks.size(), 1u);
    ASSERT_FALSE(item->plan->tracks[0].parts.empty());
    const std::string first = item->plan->tracks[0].parts[0].url;
    // Takes the three characters after the last slash, which is the variant's prefix, "v0_" or
    // "v1_".
    EXPECT_EQ(first.substr(first.rfind('/') + 1, 3), row.segments) << first;
  }
}

}  // namespace
}  // namespace zephyra::testing

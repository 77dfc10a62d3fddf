// HLS playlists as sites write them, read into plans: segments, ranges, maps and keys of media
// playlists; the variant and audio a master playlist's choice takes; what is refused and why.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "resolve/media_sources.h"

namespace zephyra::testing {
namespace {

const std::string kBase = "https://cdn.example/v/index.m3u8";

// Builds an expected part in the reader's own terms, since rows are compared with ==: -1 for
// offset and length means the whole file, and an empty key address means a segment in the clear.
// The sequence number matters beyond order, because HLS derives the IV from it when a key comes
// without one.
MediaPart part(const std::string& url, int64_t sequence, int64_t offset = -1, int64_t length = -1,
               const std::string& key = {}, const std::string& iv = {}) {
  MediaPart p;
  p.url = url;
  p.sequence = sequence;
  p.offset = offset;
  p.length = length;
  p.key_url = key;
  p.iv = iv;
  return p;
}

PlanRead read_media(const std::string& text, const MediaChoice& choice = {}) {
  return read_hls(kBase, text, choice, {});
}

// Covers what carries over from one segment to the next. Numbers count up from the media sequence,
// 7 then 8, or from 0 without one. A key holds until the next key line, and METHOD=NONE ends it.
// The key address "keys/k1?a=1,b=2" has a comma inside its quotes, which must not split the
// attribute list.
TEST(HlsMediaPlaylist, SegmentsRangesMapsAndKeys) {
  // The explicit length is needed because the first byte is zero; without it the string would end
  // there and be empty.
  const std::string iv =
      std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
  // In the row of byte ranges, a range without an offset starts where the one before it in the
  // same file ended: 720 + 1000 gives 1720, and 1720 + 500 gives 2220. `init` is nullopt where the
  // text has no map.
  struct Row {
    const char* name;
    std::string text;
    std::optional<MediaPart> init;
    std::vector<MediaPart> parts;
  } rows[] = {
      {"plain segments, relative and absolute",
       "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\nseg0.ts\n#EXTINF:4,\n/top/seg1.ts\n"
       "#EXTINF:3.5,\nhttps://other.example/seg2.ts?x=1\n#EXT-X-ENDLIST\n",
       std::nullopt,
       {part("https://cdn.example/v/seg0.ts", 0), part("https://cdn.example/top/seg1.ts", 1),
        part("https://other.example/seg2.ts?x=1", 2)}},
      {"media sequence, CRLF, comments and discontinuity",
       "#EXTM3U\r\n#EXT-X-MEDIA-SEQUENCE:7\r\n# a comment\r\n#EXTINF:2,\r\na.ts\r\n"
       "#EXT-X-DISCONTINUITY\r\n#EXTINF:2,\r\nb.ts\r\n#EXT-X-ENDLIST\r\n",
       std::nullopt,
       {part("https://cdn.example/v/a.ts", 7), part("https://cdn.example/v/b.ts", 8)}},
      {"byte ranges with offsets implied after the first",
       "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"720@0\"\n#EXTINF:2,\n"
       "#EXT-X-BYTERANGE:1000@720\nall.mp4\n#EXTINF:2,\n#EXT-X-BYTERANGE:500\nall.mp4\n"
       "#EXTINF:2,\n#EXT-X-BYTERANGE:250\nall.mp4\n#EXT-X-ENDLIST\n",
       part("https://cdn.example/v/all.mp4", 0, 0, 720),
       {part("https://cdn.example/v/all.mp4", 0, 720, 1000),
        part("https://cdn.example/v/all.mp4", 1, 1720, 500),
        part("https://cdn.example/v/all.mp4", 2, 2220, 250)}},
      {"a map without a range is its whole file",
       "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:2,\n0.m4s\n#EXT-X-ENDLIST\n",
       part("https://cdn.example/v/init.mp4", 0), {part("https://cdn.example/v/0.m4s", 0)}},
      {"keys: with an IV, without one, then in the clear",
       "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:3\n"
       "#EXT-X-KEY:METHOD=AES-128,URI=\"keys/k1?a=1,b=2\",IV=0x000102030405060708090A0B0C0D0E0F\n"
       "#EXTINF:2,\ns3.ts\n#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.example/k2\"\n"
       "#EXTINF:2,\ns4.ts\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:2,\ns5.ts\n#EXT-X-ENDLIST\n",
       std::nullopt,
       {part("https://cdn.example/v/s3.ts", 3, -1, -1, "https://cdn.example/v/keys/k1?a=1,b=2", iv),
        part("https://cdn.example/v/s4.ts", 4, -1, -1, "https://keys.example/k2"),
        part("https://cdn.example/v/s5.ts", 5)}},
      {"a key before the map covers the map",
       "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x000102030405060708090a0b0c0d0e0f\n"
       "#EXT-X-MAP:URI=\"i.mp4\"\n#EXTINF:2,\n0.m4s\n#EXT-X-ENDLIST\n",
       part("https://cdn.example/v/i.mp4", 0, -1, -1, "https://cdn.example/v/k", iv),
       {part("https://cdn.example/v/0.m4s", 0, -1, -1, "https://cdn.example/v/k", iv)}},
      {"the same map again after a discontinuity",
       "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\"\n#EXTINF:2,\n0.m4s\n#EXT-X-DISCONTINUITY\n"
       "#EXT-X-MAP:URI=\"i.mp4\"\n#EXTINF:2,\n1.m4s\n#EXT-X-ENDLIST\n",
       part("https://cdn.example/v/i.mp4", 0),
       {part("https://cdn.example/v/0.m4s", 0), part("https://cdn.example/v/1.m4s", 1)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_media(row.text);
    ASSERT_TRUE(read.plan) << read.reason;
    EXPECT_EQ(read.reason, "");
    ASSERT_EQ(read.plan->tracks.size(), 1u);
    const MediaTrack& track = read.plan->tracks[0];
    // A media playlist read by itself gives one track that may hold both picture and sound, so it
    // counts as muxed even when it has a map.
    EXPECT_EQ(track.role, TrackRole::muxed);
    EXPECT_EQ(track.init, row.init);
    EXPECT_EQ(track.parts, row.parts);
    // The texts above all close with an end list, which is what makes a stream not live.
    EXPECT_FALSE(read.plan->live);
  }
}

TEST(HlsMediaPlaylist, WithoutAnEndListItIsLive) {
  const PlanRead read = read_media(
      "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:100\n#EXTINF:6,\nlive100.ts\n");
  ASSERT_TRUE(read.plan) << read.reason;
  EXPECT_TRUE(read.plan->live);
  // A live playlist has to be loaded again for later segments, so the plan carries its address and
  // target duration along with the segments known so far.
  EXPECT_EQ(read.plan->playlist_url, kBase);
  EXPECT_EQ(read.plan->target_seconds, 6);
  ASSERT_EQ(read.plan->tracks.size(), 1u);
  // The part is numbered 100, not 0: a segment keeps its media sequence number when the playlist
  // is loaded again and older ones have gone.
  EXPECT_EQ(read.plan->tracks[0].parts,
            std::vector<MediaPart>{part("https://cdn.example/v/live100.ts", 100)});
}

TEST(HlsMediaPlaylist, AudioOnlyKeepsTheStreamForTheJoinToDropItsVideo) {
  const PlanRead read =
      read_media("#EXTM3U\n#EXTINF:2,\na.ts\n#EXT-X-ENDLIST\n", {.quality = 0, .audio_only = true});
  ASSERT_TRUE(read.plan) << read.reason;
  // The choice is passed on as a flag and the track stays muxed, because picking playlists can't
  // take the picture out of a segment that holds both.
  EXPECT_TRUE(read.plan->audio_only);
  ASSERT_EQ(read.plan->tracks.size(), 1u);
  EXPECT_EQ(read.plan->tracks[0].role, TrackRole::muxed);
}

// Writes an ended playlist of 2 s segments numbered from 0, so segments(2) lists s0.ts and s1.ts.
// It serves both sides of the limit on segments: 100000 must be refused and 5400 accepted.
std::string segments(int count) {
  std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
  for (int i = 0; i < count; ++i) text += "#EXTINF:2.000,\ns" + std::to_string(i) + ".ts\n";
  return text + "#EXT-X-ENDLIST\n";
}

// Each row breaks one rule. The 100000 segments take at most 25 bytes each, about 2.5 MB, which
// stays under the 4 MiB limit on the text, so it is the count that gets refused. The row with too
// large a text has a valid header, so that it isn't turned away as something other than HLS. In
// the row with two files, a.mp4 has a range ending at 10, but b.mp4 has none before it to continue
// from.
TEST(HlsMediaPlaylist, RefusedWithTheirReason) {
  struct Row {
    const char* name;
    std::string text;
    // A piece of the message, so the words around it can change without breaking the row.
    const char* reason_holds;
  } rows[] = {
      {"no header", "#EXTINF:2,\na.ts\n", "not an HLS playlist"},
      {"an HTML page", "<html><body>404</body></html>", "not an HLS playlist"},
      {"SAMPLE-AES", "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\"\n#EXTINF:2,\na.ts\n",
       "SAMPLE-AES, which is not supported"},
      {"DRM key format",
       "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n"
       "#EXTINF:2,\na.ts\n",
       "DRM"},
      {"AES-128 without a key address", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128\n#EXTINF:2,\na.ts\n",
       "no address"},
      {"a short IV", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x0102\n#EXTINF:2,\na.ts\n",
       "IV"},
      {"an implied range of another file",
       "#EXTM3U\n#EXT-X-BYTERANGE:10@0\n#EXTINF:2,\na.mp4\n"
       "#EXT-X-BYTERANGE:10\n#EXTINF:2,\nb.mp4\n",
       "no offset"},
      {"an implied range first", "#EXTM3U\n#EXT-X-BYTERANGE:10\n#EXTINF:2,\na.mp4\n", "no offset"},
      {"a segment elsewhere than the web", "#EXTM3U\n#EXTINF:2,\nfile:///etc/passwd\n",
       "not http(s)"},
      {"a second, different map",
       "#EXTM3U\n#EXT-X-MAP:URI=\"i1.mp4\"\n#EXTINF:2,\n0.m4s\n#EXT-X-MAP:URI=\"i2.mp4\"\n"
       "#EXTINF:2,\n1.m4s\n#EXT-X-ENDLIST\n",
       "initialization section midway"},
      {"an ended playlist of nothing", "#EXTM3U\n#EXT-X-ENDLIST\n", "no segments"},
      {"more segments than a track may hold", segments(100000), "more than 50000 segments"},
      {"too large a text", "#EXTM3U\n" + std::string(5 * 1024 * 1024, '#'), "larger than 4 MiB"},
      {"variants and segments in one",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n#EXTINF:2,\na.ts\n", "mixes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_media(row.text);
    EXPECT_FALSE(read.plan);
    EXPECT_NE(read.reason.find(row.reason_holds), std::string::npos) << read.reason;
  }
}

TEST(HlsMediaPlaylist, ALongRealStreamFits) {
  // Three hours of 2 s segments.
  const PlanRead read = read_media(segments(5400));
  ASSERT_TRUE(read.plan) << read.reason;
  EXPECT_EQ(read.plan->tracks[0].parts.size(), 5400u);
  // Names count from 0, so the last of 5400 is s5399.
  EXPECT_EQ(read.plan->tracks[0].parts.back().url, "https://cdn.example/v/s5399.ts");
}

// The playlists a master playlist names, served from memory, each request counted.
class Served {
 public:
  explicit Served(std::map<std::string, std::string> texts) : texts_(std::move(texts)) {}
  // The function keeps a pointer to this object, so the object must stay alive and in place while
  // it is used; the tests hold it in a local variable for that reason.
  PageFetch fetch() {
    return [this](const std::string& url) {
      // Noted before the lookup, so that requests answered with 404 are in the list as well.
      asked.push_back(url);
      FetchedText fetched;
      const auto found = texts_.find(url);
      if (found == texts_.end()) {
        // An address not in the map answers like a page that doesn't exist, which the row with
        // "gone.m3u8" relies on.
        fetched.http_status = 404;
        fetched.reason = "HTTP 404";
      } else {
        fetched.http_status = 200;
        fetched.content = found->second;
      }
      return fetched;
    };
  }
  // Full addresses in the order they were requested, repeats included, so a playlist fetched twice
  // would show.
  std::vector<std::string> asked;

 private:
  std::map<std::string, std::string> texts_;
};

const std::string kMaster = "https://cdn.example/m/master.m3u8";

std::string media_of(const std::string& name) {
  return "#EXTM3U\n#EXTINF:2,\n" + name + "0.ts\n#EXTINF:2,\n" + name + "1.ts\n#EXT-X-ENDLIST\n";
}

// Three variants listed out of order, two audio groups; the rendition with a URI is separate.
const std::string kMasterText =
    "#EXTM3U\n"
    "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"English\",LANGUAGE=\"en\",URI=\"audio/"
    "en.m3u8\"\n"
    "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"Deutsch\",DEFAULT=YES,URI=\"audio/de.m3u8\"\n"
    "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"in\",NAME=\"main\",DEFAULT=YES\n"
    "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"en\",URI=\"subs.m3u8\"\n"
    "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=90000,URI=\"iframes.m3u8\"\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=1280000,CODECS=\"avc1.4d401f,mp4a.40.2\",RESOLUTION=1280x720,"
    "AUDIO=\"aac\"\n"
    "mid/index.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=5000000,CODECS=\"avc1.640028,mp4a.40.2\",RESOLUTION=1920x1080,"
    "AUDIO=\"aac\"\n"
    "high/index.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=300000,CODECS=\"avc1.42c00d,mp4a.40.5\",RESOLUTION=320x180,AUDIO="
    "\"in\"\n"
    "low/index.m3u8\n";

// The subtitles and I-frame playlists named in the master text are not served, and a request for
// either would stand out in `asked`. A new object for each case starts with an empty list.
Served master_site() {
  return Served({{"https://cdn.example/m/mid/index.m3u8", media_of("mid")},
                 {"https://cdn.example/m/high/index.m3u8", media_of("high")},
                 {"https://cdn.example/m/low/index.m3u8", media_of("low")},
                 {"https://cdn.example/m/audio/de.m3u8", media_of("de")},
                 {"https://cdn.example/m/audio/en.m3u8", media_of("en")}});
}

// The few things that tell which playlists were chosen and how their codecs were shared out. The
// member-wise == lets whole vectors of it be compared.
struct TrackShape {
  TrackRole role;
  std::string first_part;
  std::string codecs;
  bool operator==(const TrackShape&) const = default;
};

// GoogleTest finds this by the argument's type, so it has to be in the namespace of TrackShape.
// Without it a failed comparison would print raw bytes.
void PrintTo(const TrackShape& shape, std::ostream* out) {
  *out << static_cast<int>(shape.role) << " " << shape.first_part << " " << shape.codecs;
}

// A track without parts gets an empty address, as there is no first part to read.
std::vector<TrackShape> shapes(const PartPlan& plan) {
  std::vector<TrackShape> out;
  for (const MediaTrack& track : plan.tracks)
    out.push_back({track.role, track.parts.empty() ? "" : track.parts[0].url, track.codecs});
  return out;
}

// Sorted by falling bandwidth the variants are high, mid and low, and quality 0, 1 or 2 picks
// among them; the text lists mid first, so taking them in file order would fail. With separate
// audio the codecs are split between the two tracks, while a muxed track keeps both. The "de"
// rendition wins by its DEFAULT=YES although "en" is listed before it.
TEST(HlsMasterPlaylist, TheQualityPicksTheVariantAndItsGroupsAudio) {
  struct Row {
    const char* name;
    MediaChoice choice;
    std::vector<TrackShape> tracks;
    std::vector<std::string> asked;
  } rows[] = {
      {"large: the highest bandwidth, the default rendition of its group",
       {0, false},
       {{TrackRole::video, "https://cdn.example/m/high/high0.ts", "avc1.640028"},
        {TrackRole::audio, "https://cdn.example/m/audio/de0.ts", "mp4a.40.2"}},
       {"https://cdn.example/m/high/index.m3u8", "https://cdn.example/m/audio/de.m3u8"}},
      {"medium: the middle of the sorted three",
       {1, false},
       {{TrackRole::video, "https://cdn.example/m/mid/mid0.ts", "avc1.4d401f"},
        {TrackRole::audio, "https://cdn.example/m/audio/de0.ts", "mp4a.40.2"}},
       {"https://cdn.example/m/mid/index.m3u8", "https://cdn.example/m/audio/de.m3u8"}},
      {"small: the lowest, whose audio has no URI and is in the variant",
       {2, false},
       {{TrackRole::muxed, "https://cdn.example/m/low/low0.ts", "avc1.42c00d,mp4a.40.5"}},
       {"https://cdn.example/m/low/index.m3u8"}},
      {"an unknown quality reads as large",
       {7, false},
       {{TrackRole::video, "https://cdn.example/m/high/high0.ts", "avc1.640028"},
        {TrackRole::audio, "https://cdn.example/m/audio/de0.ts", "mp4a.40.2"}},
       {"https://cdn.example/m/high/index.m3u8", "https://cdn.example/m/audio/de.m3u8"}},
      {"audio only: the separate rendition alone",
       {0, true},
       {{TrackRole::audio, "https://cdn.example/m/audio/de0.ts", "mp4a.40.2"}},
       {"https://cdn.example/m/audio/de.m3u8"}},
      {"audio only without a separate rendition: the muxed variant",
       {2, true},
       {{TrackRole::muxed, "https://cdn.example/m/low/low0.ts", "avc1.42c00d,mp4a.40.5"}},
       {"https://cdn.example/m/low/index.m3u8"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Served site = master_site();
    const PlanRead read = read_hls(kMaster, kMasterText, row.choice, site.fetch());
    ASSERT_TRUE(read.plan) << read.reason;
    EXPECT_EQ(shapes(*read.plan), row.tracks);
    EXPECT_EQ(read.plan->audio_only, row.choice.audio_only);
    // The order counts, the variant before its audio. For audio alone, a separate rendition has to
    // be fetched without asking for the variant at all.
    EXPECT_EQ(site.asked, row.asked);
    for (const MediaTrack& track : read.plan->tracks) EXPECT_EQ(track.parts.size(), 2u);
  }
}

TEST(HlsMasterPlaylist, TheFirstRenditionWithoutADefaultAndVariantsOfEqualBandwidth) {
  const std::string text =
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"one\",URI=\"audio/en.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"two\",URI=\"audio/de.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=100,AUDIO=\"a\"\nmid/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=100,AUDIO=\"a\"\nhigh/index.m3u8\n";
  // Both ends of the scale must give mid, the first listed: among variants of equal bandwidth, the
  // lowest quality must not slip to the second one. Neither rendition is a default, so the first,
  // en.m3u8, is taken.
  for (int32_t quality : {0, 2}) {
    SCOPED_TRACE(quality);
    Served site = master_site();
    const PlanRead read = read_hls(kMaster, text, {quality, false}, site.fetch());
    ASSERT_TRUE(read.plan) << read.reason;
    EXPECT_EQ(site.asked, (std::vector<std::string>{"https://cdn.example/m/mid/index.m3u8",
                                                    "https://cdn.example/m/audio/en.m3u8"}));
  }
}

// Codecs decide which variants have a picture. For video the choice is between 5000000 and 300000,
// so small means 300000 even though 64000 is the lowest of the list, and the middle of two is the
// lower. For audio alone the choice is between 128000 and 64000, by the same quality scale.
TEST(HlsMasterPlaylist, AVariantOfAudioAloneIsNoVideoButServesTheAudioAlone) {
  const std::string text =
      "#EXTM3U\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.5\"\naudio/en.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=300000,CODECS=\"avc1.42c00d,mp4a.40.5\"\nlow/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=128000,CODECS=\"mp4a.40.2\"\naudio/de.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=5000000,CODECS=\"avc1.640028,mp4a.40.2\"\nhigh/index.m3u8\n";
  struct Row {
    const char* name;
    MediaChoice choice;
    TrackShape track;
  } rows[] = {
      {"small: the lowest video",
       {2, false},
       {TrackRole::muxed, "https://cdn.example/m/low/low0.ts", "avc1.42c00d,mp4a.40.5"}},
      {"medium of two videos",
       {1, false},
       {TrackRole::muxed, "https://cdn.example/m/low/low0.ts", "avc1.42c00d,mp4a.40.5"}},
      {"large",
       {0, false},
       {TrackRole::muxed, "https://cdn.example/m/high/high0.ts", "avc1.640028,mp4a.40.2"}},
      {"audio only: the best audio variant",
       {0, true},
       {TrackRole::audio, "https://cdn.example/m/audio/de0.ts", "mp4a.40.2"}},
      {"audio only, small: the smaller audio variant",
       {2, true},
       {TrackRole::audio, "https://cdn.example/m/audio/en0.ts", "mp4a.40.5"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Served site = master_site();
    const PlanRead read = read_hls(kMaster, text, row.choice, site.fetch());
    ASSERT_TRUE(read.plan) << read.reason;
    EXPECT_EQ(shapes(*read.plan), std::vector<TrackShape>{row.track});
    // No variant names an audio group here, so one playlist is the whole stream.
    EXPECT_EQ(site.asked.size(), 1u);
  }
}

// The rendition and the variant resolve to the same address. Treating them as two tracks would put
// the same segments into the plan twice, so one muxed track with both codecs is expected.
TEST(HlsMasterPlaylist, AnAudioRenditionThatIsTheVariantItselfIsInIt) {
  const std::string text =
      "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",DEFAULT=YES,URI=\"high/index.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=100,CODECS=\"avc1.4d401f,mp4a.40.2\",AUDIO=\"a\"\n"
      "high/index.m3u8\n";
  // Asking for audio alone changes nothing in the tracks, because the sound can't be had apart
  // from the picture.
  for (const bool audio_only : {false, true}) {
    SCOPED_TRACE(audio_only);
    Served site = master_site();
    const PlanRead read = read_hls(kMaster, text, {0, audio_only}, site.fetch());
    ASSERT_TRUE(read.plan) << read.reason;
    EXPECT_EQ(shapes(*read.plan),
              (std::vector<TrackShape>{{TrackRole::muxed, "https://cdn.example/m/high/high0.ts",
                                        "avc1.4d401f,mp4a.40.2"}}));
    EXPECT_EQ(site.asked, std::vector<std::string>{"https://cdn.example/m/high/index.m3u8"});
  }
}

// A refusal can come from the master or from a playlist fetched for it, in which case the message
// says which one, as in "variant playlist: ". The master that names itself has nothing served, so
// it must be recognized before fetching, or the reason would be a 404. In the live row neither
// playlist has an end list.
TEST(HlsMasterPlaylist, RefusedWithTheirReason) {
  struct Row {
    const char* name;
    std::string master;
    std::map<std::string, std::string> served;
    const char* reason_holds;
  } rows[] = {
      {"a variant that is itself a master playlist",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n",
       {{"https://cdn.example/m/v.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nw.m3u8\n"}},
       "itself a master playlist"},
      {"a variant that is the master itself",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmaster.m3u8\n",
       {},
       "names itself"},
      {"a variant that can't be fetched",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ngone.m3u8\n",
       {},
       "could not be fetched: HTTP 404"},
      {"a broken variant",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n",
       {{"https://cdn.example/m/v.m3u8",
         "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:2,\na.ts\n"}},
       "variant playlist: the stream is encrypted with SAMPLE-AES"},
      {"a live variant with separate audio",
       "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"a.m3u8\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\nv.m3u8\n",
       {{"https://cdn.example/m/v.m3u8", "#EXTM3U\n#EXTINF:2,\nv0.ts\n"},
        {"https://cdn.example/m/a.m3u8", "#EXTM3U\n#EXTINF:2,\na0.ts\n"}},
       "live stream with separate audio"},
      {"no variants",
       "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"a.m3u8\"\n",
       {},
       "lists no streams"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Served site(row.served);
    const PlanRead read = read_hls(kMaster, row.master, {}, site.fetch());
    EXPECT_FALSE(read.plan);
    EXPECT_NE(read.reason.find(row.reason_holds), std::string::npos) << read.reason;
    // One variant and one audio playlist are the most a plan needs. This also shows that a master
    // found inside a master is not followed further.
    EXPECT_LE(site.asked.size(), 2u);
  }
}

TEST(HlsMasterPlaylist, ALiveVariantIsReloadedFromItsOwnAddress) {
  Served site(std::map<std::string, std::string>{
      {"https://cdn.example/m/v.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nv0.ts\n"}});
  const PlanRead read =
      read_hls(kMaster, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n", {}, site.fetch());
  ASSERT_TRUE(read.plan) << read.reason;
  EXPECT_TRUE(read.plan->live);
  // Not the master's address: loading that again would give the list of variants, not new
  // segments. The target duration likewise comes from the variant, since the master has none.
  EXPECT_EQ(read.plan->playlist_url, "https://cdn.example/m/v.m3u8");
  EXPECT_EQ(read.plan->target_seconds, 4);
}

}  // namespace
}  // namespace zephyra::testing

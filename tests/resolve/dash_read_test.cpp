// DASH manifests as sites write them, read into plans: every way a representation lists its
// segments, the BaseURLs of every level, the quality's choice, and what is refused and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resolve/media_sources.h"

namespace zephyra::testing {
namespace {

const std::string kAddress = "https://cdn.example/show/ep1/manifest.mpd";

std::string mpd(
    const std::string& period,
    const std::string& attributes = "type=\"static\" mediaPresentationDuration=\"PT8S\"") {
  return "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" " + attributes +
         ">\n" + period + "</MPD>\n";
}

std::vector<std::string> urls(const MediaTrack& track) {
  std::vector<std::string> out;
  if (track.init) out.push_back("init " + track.init->url);
  for (const MediaPart& part : track.parts) out.push_back(part.url);
  return out;
}

struct Range {
  int64_t offset;
  int64_t length;
  bool operator==(const Range&) const = default;
};

std::vector<Range> ranges(const MediaTrack& track) {
  std::vector<Range> out;
  if (track.init) out.push_back({track.init->offset, track.init->length});
  for (const MediaPart& part : track.parts) out.push_back({part.offset, part.length});
  return out;
}

TEST(DashManifest, EveryWayOfListingSegments) {
  struct Row {
    const char* name;
    std::string manifest;
    std::vector<std::string> urls;  // the one track's, init first
    std::vector<int64_t> sequences;
  } rows[] = {
      {"a template with a duration and printf widths, BaseURLs at every level",
       mpd("<BaseURL>media/</BaseURL><Period duration=\"PT7S\"><BaseURL>p1/</BaseURL>"
           "<AdaptationSet contentType=\"video\"><BaseURL>v/</BaseURL>"
           "<SegmentTemplate timescale=\"1000\" duration=\"2000\" startNumber=\"3\" "
           "initialization=\"$RepresentationID$/init.mp4\" "
           "media=\"$RepresentationID$/$Bandwidth$/seg-$Number%05d$.m4s?x=$$\"/>"
           "<Representation id=\"v1\" bandwidth=\"800000\" codecs=\"avc1.64001f\"/>"
           "</AdaptationSet></Period>"),
       {"init https://cdn.example/show/ep1/media/p1/v/v1/init.mp4",
        "https://cdn.example/show/ep1/media/p1/v/v1/800000/seg-00003.m4s?x=$",
        "https://cdn.example/show/ep1/media/p1/v/v1/800000/seg-00004.m4s?x=$",
        "https://cdn.example/show/ep1/media/p1/v/v1/800000/seg-00005.m4s?x=$",
        "https://cdn.example/show/ep1/media/p1/v/v1/800000/seg-00006.m4s?x=$"},
       {3, 4, 5, 6}},
      {"a timeline with times, repeats and a repeat to the period's end",
       mpd("<Period><AdaptationSet mimeType=\"video/mp4\">"
           "<SegmentTemplate timescale=\"10\" media=\"t$Time$.m4s?k=&quot;v&amp;\" "
           "initialization=\"i.mp4\">"
           "<SegmentTimeline><S t=\"0\" d=\"20\" r=\"1\"/><S d=\"15\"/><S t=\"60\" d=\"10\" "
           "r=\"-1\"/>"
           "</SegmentTimeline></SegmentTemplate>"
           "<Representation id=\"r\" bandwidth=\"1\"/></AdaptationSet></Period>"),
       {"init https://cdn.example/show/ep1/i.mp4", "https://cdn.example/show/ep1/t0.m4s?k=\"v&",
        "https://cdn.example/show/ep1/t20.m4s?k=\"v&", "https://cdn.example/show/ep1/t40.m4s?k=\"v&",
        "https://cdn.example/show/ep1/t60.m4s?k=\"v&", "https://cdn.example/show/ep1/t70.m4s?k=\"v&"},
       {1, 2, 3, 4, 5}},
      {"a repeat up to the next entry's time, the template on the representation",
       mpd("<Period duration=\"PT100S\"><AdaptationSet contentType=\"video\">"
           "<SegmentTemplate media=\"ignored-$Number$.m4s\"/>"
           "<Representation id=\"r\" bandwidth=\"1\"><SegmentTemplate startNumber=\"0\" "
           "media=\"n$Number$.m4s\"><SegmentTimeline><S t=\"0\" d=\"4\" r=\"-1\"/><S t=\"10\" "
           "d=\"5\"/>"
           "</SegmentTimeline></SegmentTemplate></Representation></AdaptationSet></Period>"),
       {"https://cdn.example/show/ep1/n0.m4s", "https://cdn.example/show/ep1/n1.m4s",
        "https://cdn.example/show/ep1/n2.m4s", "https://cdn.example/show/ep1/n3.m4s"},
       {0, 1, 2, 3}},
      {"a segment list",
       mpd("<Period><AdaptationSet contentType=\"video\"><Representation id=\"r\" bandwidth=\"1\">"
           "<BaseURL>https://files.example/clip.mp4</BaseURL><SegmentList>"
           "<Initialization range=\"0-799\"/><SegmentURL mediaRange=\"800-1799\"/>"
           "<SegmentURL media=\"other.mp4\" mediaRange=\"0-99\"/></SegmentList>"
           "</Representation></AdaptationSet></Period>"),
       {"init https://files.example/clip.mp4", "https://files.example/clip.mp4",
        "https://files.example/other.mp4"},
       {1, 2}},
      {"a SegmentBase file is one part",
       mpd("<Period><AdaptationSet contentType=\"video\"><Representation id=\"r\" bandwidth=\"1\">"
           "<BaseURL>video_720.mp4?a=1&amp;b=&#50;</BaseURL><SegmentBase indexRange=\"800-1000\">"
           "<Initialization "
           "range=\"0-799\"/></SegmentBase></Representation></AdaptationSet></Period>"),
       {"https://cdn.example/show/ep1/video_720.mp4?a=1&b=2"},
       {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_dash(kAddress, row.manifest, {});
    ASSERT_TRUE(read.plan) << read.reason;
    ASSERT_EQ(read.plan->tracks.size(), 1u);
    EXPECT_EQ(read.plan->tracks[0].role, TrackRole::muxed);
    EXPECT_EQ(urls(read.plan->tracks[0]), row.urls);
    std::vector<int64_t> sequences;
    for (const MediaPart& part : read.plan->tracks[0].parts) sequences.push_back(part.sequence);
    EXPECT_EQ(sequences, row.sequences);
  }
}

TEST(DashManifest, TheRepresentationsOwnWayOfListingWins) {
  struct Row {
    const char* name;
    std::string manifest;
    std::vector<std::string> urls;
  } rows[] = {
      {"its SegmentBase over the set's template",
       mpd("<Period><AdaptationSet contentType=\"video\"><SegmentTemplate media=\"$Number$.m4s\" "
           "duration=\"2\"/><Representation id=\"r\" bandwidth=\"1\"><BaseURL>whole.mp4</BaseURL>"
           "<SegmentBase><Initialization range=\"0-99\"/></SegmentBase></Representation>"
           "</AdaptationSet></Period>"),
       {"https://cdn.example/show/ep1/whole.mp4"}},
      {"its template over the set's list",
       mpd("<Period><AdaptationSet contentType=\"video\"><SegmentList><SegmentURL media=\"l.mp4\"/>"
           "</SegmentList><Representation id=\"r\" bandwidth=\"1\"><SegmentTemplate "
           "media=\"t$Number$.m4s\" duration=\"4\"/></Representation></AdaptationSet></Period>"),
       {"https://cdn.example/show/ep1/t1.m4s", "https://cdn.example/show/ep1/t2.m4s"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_dash(kAddress, row.manifest, {});
    ASSERT_TRUE(read.plan) << read.reason;
    EXPECT_EQ(urls(read.plan->tracks[0]), row.urls);
  }
}

TEST(DashManifest, ListRangesAreFirstToLastInclusive) {
  const PlanRead read = read_dash(
      kAddress,
      mpd("<Period><AdaptationSet contentType=\"video\"><Representation id=\"r\" bandwidth=\"1\">"
          "<BaseURL>c.mp4</BaseURL><SegmentList><Initialization sourceURL=\"i.mp4\" "
          "range=\"0-799\"/>"
          "<SegmentURL mediaRange=\"800-1799\"/><SegmentURL mediaRange=\"1800-1800\"/>"
          "<SegmentURL/></SegmentList></Representation></AdaptationSet></Period>"),
      {});
  ASSERT_TRUE(read.plan) << read.reason;
  EXPECT_EQ(read.plan->tracks[0].init->url, "https://cdn.example/show/ep1/i.mp4");
  EXPECT_EQ(ranges(read.plan->tracks[0]),
            (std::vector<Range>{{0, 800}, {800, 1000}, {1800, 1}, {-1, -1}}));
}

// Three video representations out of order and two audio ones.
const std::string kOffers =
    mpd("<ProgramInformation><Title>Episode One</Title></ProgramInformation>"
        "<Period><AdaptationSet contentType=\"video\" codecs=\"avc1.4d401f\">"
        "<SegmentTemplate media=\"$RepresentationID$-$Number$.m4s\" duration=\"4\" "
        "initialization=\"$RepresentationID$-init.mp4\"/>"
        "<Representation id=\"v720\" bandwidth=\"2000000\"/>"
        "<Representation id=\"v1080\" bandwidth=\"5000000\" codecs=\"avc1.640028\"/>"
        "<Representation id=\"v180\" bandwidth=\"200000\" codecs=\"avc1.42c00d\"/>"
        "</AdaptationSet><AdaptationSet mimeType=\"audio/mp4\">"
        "<SegmentTemplate media=\"$RepresentationID$-$Number$.m4s\" duration=\"4\" "
        "initialization=\"$RepresentationID$-init.mp4\"/>"
        "<Representation id=\"a64\" bandwidth=\"64000\" codecs=\"mp4a.40.5\"/>"
        "<Representation id=\"a128\" bandwidth=\"128000\" codecs=\"mp4a.40.2\"/>"
        "</AdaptationSet><AdaptationSet contentType=\"text\"><Representation id=\"subs\" "
        "bandwidth=\"1\">"
        "<BaseURL>subs.vtt</BaseURL></Representation></AdaptationSet></Period>");

TEST(DashManifest, TheQualityPicksVideoAndAudio) {
  struct Shape {
    TrackRole role;
    std::string init;
    std::string codecs;
    bool operator==(const Shape&) const = default;
  };
  struct Row {
    const char* name;
    MediaChoice choice;
    std::vector<Shape> tracks;
  } rows[] = {
      {"large",
       {0, false},
       {{TrackRole::video, "v1080-init.mp4", "avc1.640028"},
        {TrackRole::audio, "a128-init.mp4", "mp4a.40.2"}}},
      {"medium",
       {1, false},
       {{TrackRole::video, "v720-init.mp4", "avc1.4d401f"},
        {TrackRole::audio, "a64-init.mp4", "mp4a.40.5"}}},
      {"small",
       {2, false},
       {{TrackRole::video, "v180-init.mp4", "avc1.42c00d"},
        {TrackRole::audio, "a64-init.mp4", "mp4a.40.5"}}},
      {"audio only", {0, true}, {{TrackRole::audio, "a128-init.mp4", "mp4a.40.2"}}},
      {"audio only, small", {2, true}, {{TrackRole::audio, "a64-init.mp4", "mp4a.40.5"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_dash(kAddress, kOffers, row.choice);
    ASSERT_TRUE(read.plan) << read.reason;
    std::vector<Shape> shapes;
    for (const MediaTrack& track : read.plan->tracks) {
      ASSERT_TRUE(track.init);
      shapes.push_back({track.role, track.init->url.substr(track.init->url.rfind('/') + 1),
                        track.codecs});
      EXPECT_EQ(track.parts.size(), 2u);  // 8 s in 4 s segments
    }
    EXPECT_EQ(shapes, row.tracks);
    EXPECT_EQ(read.plan->audio_only, row.choice.audio_only);
    EXPECT_EQ(read.plan->title, "Episode One");
  }
}

TEST(DashManifest, OneSetAloneForEitherChoice) {
  const std::string muxed =
      mpd("<Period><AdaptationSet mimeType=\"video/mp4\" codecs=\"avc1.4d401f,mp4a.40.2\">"
          "<Representation id=\"m\" bandwidth=\"1\"><BaseURL>m.mp4</BaseURL></Representation>"
          "</AdaptationSet></Period>");
  const std::string sound =
      mpd("<Period><AdaptationSet codecs=\"opus\"><Representation id=\"a\" bandwidth=\"1\">"
          "<BaseURL>a.webm</BaseURL></Representation></AdaptationSet></Period>");
  struct Row {
    const char* name;
    const std::string& manifest;
    bool audio_only;
    TrackRole role;
  } rows[] = {
      {"muxed", muxed, false, TrackRole::muxed},
      {"muxed, audio only: the join drops the video", muxed, true, TrackRole::muxed},
      {"audio alone, known by its codec", sound, false, TrackRole::audio},
      {"audio alone, audio only", sound, true, TrackRole::audio},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_dash(kAddress, row.manifest, {0, row.audio_only});
    ASSERT_TRUE(read.plan) << read.reason;
    ASSERT_EQ(read.plan->tracks.size(), 1u);
    EXPECT_EQ(read.plan->tracks[0].role, row.role);
    EXPECT_EQ(read.plan->audio_only, row.audio_only);
  }
}

std::string timeline_repeat(const std::string& repeat) {
  return mpd(
      "<Period><AdaptationSet contentType=\"video\"><SegmentTemplate media=\"$Number$.m4s\">"
      "<SegmentTimeline><S t=\"0\" d=\"1\" r=\"" +
          repeat +
          "\"/></SegmentTimeline>"
          "</SegmentTemplate><Representation id=\"r\" bandwidth=\"1\"/></AdaptationSet></Period>",
      "type=\"static\" mediaPresentationDuration=\"PT1000000S\"");
}

std::string numbered(const std::string& duration, const std::string& media = "$Number$.m4s") {
  return mpd("<Period><AdaptationSet contentType=\"video\"><SegmentTemplate media=\"" + media +
                 "\" duration=\"1\"/><Representation id=\"r\" bandwidth=\"1\"/></AdaptationSet>"
                 "</Period>",
             "type=\"static\" mediaPresentationDuration=\"" + duration + "\"");
}

TEST(DashManifest, RefusedWithTheirReason) {
  std::string large = mpd("<!--" + std::string(10 * 1000 * 1000, 'x') + "--><Period/>");
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE MPD [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
      "\"&a;&a;&a;&a;\">]>"
      "<MPD type=\"static\"><Period><AdaptationSet contentType=\"video\"><Representation "
      "id=\"&b;\" "
      "bandwidth=\"1\"><BaseURL>v.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>";
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE MPD SYSTEM \"http://evil.example/x.dtd\"><MPD/>";
  struct Row {
    const char* name;
    std::string manifest;
    const char* reason_holds;
  } rows[] = {
      {"live", mpd("<Period/>", "type=\"dynamic\""), "live DASH stream is not supported"},
      {"a 10 MB manifest", large, "larger than 4 MiB"},
      {"not XML", "<MPD><Period>", "not a DASH manifest"},
      {"another document", "<html><body/></html>", "not a DASH manifest"},
      {"entities declared", laughs, "not a DASH manifest"},
      {"an external DTD", external, "not a DASH manifest"},
      {"no period", mpd(""), "no period"},
      {"no video or audio",
       mpd("<Period><AdaptationSet contentType=\"text\"><Representation "
           "id=\"s\"/></AdaptationSet></Period>"),
       "no video or audio"},
      {"protected",
       mpd("<Period><AdaptationSet contentType=\"video\"><ContentProtection schemeIdUri=\"urn:x\"/>"
           "<Representation id=\"r\" bandwidth=\"1\"><BaseURL>v.mp4</BaseURL></Representation>"
           "</AdaptationSet></Period>"),
       "encrypted"},
      {"a timeline repeat that would explode", timeline_repeat("9223372036854775806"),
       "more than 50000 segments"},
      {"a repeat to the end that would explode", timeline_repeat("-1"), "more than 50000 segments"},
      {"numbers that would explode", numbered("P100Y"), "more than 50000 segments"},
      {"no duration for numbered segments", numbered("nonsense"), "no duration"},
      {"an unknown template word", numbered("PT4S", "$Nmber$.m4s"), "not readable"},
      {"a template width beyond reason", numbered("PT4S", "$Number%0999d$.m4s"), "not readable"},
      {"a base elsewhere than the web",
       mpd("<BaseURL>file:///etc/</BaseURL><Period><AdaptationSet contentType=\"video\">"
           "<Representation id=\"r\" bandwidth=\"1\"><BaseURL>passwd</BaseURL></Representation>"
           "</AdaptationSet></Period>"),
       "not http(s)"},
      {"a reversed range",
       mpd("<Period><AdaptationSet contentType=\"video\"><Representation id=\"r\" bandwidth=\"1\">"
           "<BaseURL>c.mp4</BaseURL><SegmentList><SegmentURL mediaRange=\"100-50\"/></SegmentList>"
           "</Representation></AdaptationSet></Period>"),
       "range is not readable"},
      {"a timeline entry of no length",
       mpd("<Period duration=\"PT10S\"><AdaptationSet contentType=\"video\"><SegmentTemplate "
           "media=\"$Number$.m4s\"><SegmentTimeline><S t=\"0\" d=\"0\" r=\"-1\"/></SegmentTimeline>"
           "</SegmentTemplate><Representation id=\"r\" bandwidth=\"1\"/></AdaptationSet></Period>"),
       "no duration"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlanRead read = read_dash(kAddress, row.manifest, {});
    EXPECT_FALSE(read.plan);
    EXPECT_NE(read.reason.find(row.reason_holds), std::string::npos) << read.reason;
  }
}

TEST(DashManifest, ALongRealStreamFits) {
  // Three hours in 2 s segments: 5400 parts.
  const PlanRead read = read_dash(
      kAddress,
      mpd("<Period><AdaptationSet contentType=\"video\"><SegmentTemplate media=\"$Number$.m4s\" "
          "timescale=\"90000\" duration=\"180000\"/><Representation id=\"r\" bandwidth=\"1\"/>"
          "</AdaptationSet></Period>",
          "type=\"static\" mediaPresentationDuration=\"PT3H\""),
      {});
  ASSERT_TRUE(read.plan) << read.reason;
  EXPECT_EQ(read.plan->tracks[0].parts.size(), 5400u);
  EXPECT_EQ(read.plan->tracks[0].parts.back().url, "https://cdn.example/show/ep1/5400.m4s");
}

TEST(DashManifest, DurationsInIsoForm) {
  struct Row {
    const char* duration;
    std::size_t parts;  // of 1 s segments
  } rows[] = {{"PT10S", 10}, {"PT1M", 60}, {"PT1M0.5S", 61}, {"PT0H1M2S", 62}, {"P0DT1H", 3600},
              {"PT2.000S", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.duration);
    const PlanRead read = read_dash(kAddress, numbered(row.duration), {});
    ASSERT_TRUE(read.plan) << read.reason;
    EXPECT_EQ(read.plan->tracks[0].parts.size(), row.parts);
  }
}

}  // namespace
}  // namespace zephyra::testing

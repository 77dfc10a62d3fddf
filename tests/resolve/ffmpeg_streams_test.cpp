// What the ffmpeg program writes as HLS and DASH, read back: the plan lists exactly the files it
// wrote, with the byte ranges, inits and keys it put in the playlist or manifest.
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "resolve/media_sources.h"
#include "support/cli_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::testing {
namespace {

// Each test runs the real ffmpeg into a fresh TempDir, gives the playlist or manifest text to
// read_hls or read_dash as if it came from below this made-up root, and compares the plan with the
// directory listing. No web server takes part: local_name cuts the root off a plan's address
// again, so that addresses and files on disk meet as the same relative names. Where byte ranges
// are used, expect_ranges_tile also holds them against the file's real size.
const std::string kSite = "http://media.test/";

// Walks PATH by hand and returns the first entry holding an executable ffmpeg, or an empty string
// when there is none, which run_ffmpeg reports as a failure.
std::string ffmpeg_path() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin";
  std::size_t at = 0;
  while (at <= folders.size()) {
    // After the last colon find gives npos, which min clamps to the length, so the last folder
    // needs no case of its own. For "/a:/bin" colon is 2 and then 7, and `at` becomes 3 and then
    // 8, past the length of 7, which ends the loop.
    const std::size_t colon = std::min(folders.find(':', at), folders.size());
    const std::string candidate = folders.substr(at, colon - at) + "/ffmpeg";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return {};
}

// Five seconds of a test picture and a tone, 2 s segments, into `folder` with `output_args`.
void run_ffmpeg(const TempDir& dir, std::vector<std::string> output_args) {
  const std::string program = ffmpeg_path();
  ASSERT_FALSE(program.empty()) << "the ffmpeg program is not on PATH";
  // Both inputs are generated, the picture as input 0 and the tone as input 1, which is what the
  // tests' -map 0:v and 1:a refer to. They would run without end, so -t stands after them, where
  // it limits the output.
  std::vector<std::string> args = {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "testsrc=size=320x180:rate=25", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=44100", "-t", "5"};
  // The caller's arguments go last because ffmpeg applies options to the output file named after
  // them, and the output path ends each list.
  args.insert(args.end(), output_args.begin(), output_args.end());
  const pid_t pid = spawn_program(program, args, {}, dir.file("ffmpeg.out"), O_TRUNC,
                                  dir.file("ffmpeg.err"));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(exit_code_within(pid, std::chrono::seconds(120)), 0)
      << read_file(dir.file("ffmpeg.err"));
}

// The files ffmpeg wrote but for its playlists, manifest and logs.
std::set<std::string> media_files(const TempDir& dir, const std::string& folder = {}) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.file(folder))) {
    if (!entry.is_regular_file()) continue;
    // Relative names with forward slashes compare equal to what local_name cuts from an address.
    const std::string name =
        std::filesystem::relative(entry.path(), dir.file(folder)).generic_string();
    const std::string extension = entry.path().extension().string();
    // The key and key.info are the test's own input to ffmpeg, and the logs come from run_ffmpeg,
    // so a plan never lists them as media.
    if (extension == ".m3u8" || extension == ".mpd" || name.starts_with("ffmpeg.") ||
        name.starts_with("keys/") || name == "key.info")
      continue;
    names.insert(name);
  }
  return names;
}

std::string local_name(const std::string& url) {
  EXPECT_TRUE(url.starts_with(kSite)) << url;
  return url.substr(kSite.size());
}

// A set keeps one name however many ranges point into the file, so this comparison shows which
// files are used but neither their order nor their ranges.
std::set<std::string> plan_files(const PartPlan& plan) {
  std::set<std::string> names;
  for (const MediaTrack& track : plan.tracks) {
    if (track.init) names.insert(local_name(track.init->url));
    for (const MediaPart& part : track.parts) names.insert(local_name(part.url));
  }
  return names;
}

// Fetches what a master playlist names from the folder ffmpeg wrote.
PageFetch from_folder(const TempDir& dir, std::vector<std::string>& asked) {
  // The returned function holds references to `dir` and `asked`, so both have to outlive it. Empty
  // content is answered as a 404, whatever made it empty.
  return [&dir, &asked](const std::string& url) {
    asked.push_back(url);
    FetchedText fetched;
    fetched.content = read_file(dir.file(local_name(url)));
    fetched.http_status = fetched.content.empty() ? 404 : 200;
    if (fetched.content.empty()) fetched.reason = "HTTP 404";
    return fetched;
  };
}

// The ranges of a track, its init first, run through its one file without a gap or overlap.
void expect_ranges_tile(const TempDir& dir, const MediaTrack& track) {
  ASSERT_TRUE(track.init);
  std::vector<const MediaPart*> pieces = {&*track.init};
  for (const MediaPart& part : track.parts) pieces.push_back(&part);
  // Where the next piece has to start. An init of 720 bytes and a part of 1000 move it from 0 to
  // 720 to 1720, and its last value must be the file's size, so bytes missing at the end are
  // noticed too.
  int64_t next = 0;
  for (const MediaPart* piece : pieces) {
    EXPECT_EQ(piece->url, track.init->url);
    EXPECT_EQ(piece->offset, next);
    // A part that is a whole file carries a length of -1, which would move `next` backwards.
    ASSERT_GT(piece->length, 0);
    next = piece->offset + piece->length;
  }
  EXPECT_EQ(next, static_cast<int64_t>(
                      std::filesystem::file_size(dir.file(local_name(track.init->url)))));
}

TEST(FfmpegStreams, HlsSegmentsOfAMediaPlaylist) {
  TempDir dir;
  // Segments start on key frames; one every 25 frames, a second at this rate, lets ffmpeg cut at 2
  // s.
  run_ffmpeg(dir, {"-c:v", "libx264", "-g", "25", "-c:a", "aac", "-f", "hls", "-hls_time", "2",
                   "-hls_list_size", "0", "-hls_segment_filename", dir.file("seg%d.ts"),
                   dir.file("index.m3u8")});
  const PlanRead read = read_hls(kSite + "index.m3u8", read_file(dir.file("index.m3u8")), {}, {});
  ASSERT_TRUE(read.plan) << read.reason;
  ASSERT_EQ(read.plan->tracks.size(), 1u);
  EXPECT_FALSE(read.plan->tracks[0].init);
  EXPECT_EQ(plan_files(*read.plan), media_files(dir));
  // Five seconds cut every 2 s give segments of 2, 2 and 1 s.
  EXPECT_EQ(read.plan->tracks[0].parts.size(), 3u);
  EXPECT_FALSE(read.plan->live);
}

TEST(FfmpegStreams, HlsOneFmp4FileInByteRanges) {
  TempDir dir;
  run_ffmpeg(dir, {"-c:v", "libx264", "-g", "25", "-c:a", "aac", "-f", "hls", "-hls_time", "2",
                   "-hls_list_size", "0", "-hls_segment_type", "fmp4", "-hls_flags", "single_file",
                   dir.file("index.m3u8")});
  const PlanRead read = read_hls(kSite + "index.m3u8", read_file(dir.file("index.m3u8")), {}, {});
  ASSERT_TRUE(read.plan) << read.reason;
  ASSERT_EQ(read.plan->tracks.size(), 1u);
  EXPECT_EQ(plan_files(*read.plan), media_files(dir));
  expect_ranges_tile(dir, read.plan->tracks[0]);
}

TEST(FfmpegStreams, HlsAes128KeysAndTheirIv) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("keys"));
  write_file(dir.file("keys/k.bin"), std::string("0123456789abcdef"));
  // The lines are the key's address as the playlist shall name it, the path ffmpeg reads the key
  // from, and the IV in hex. The first is relative, so the plan has to resolve it against the
  // playlist's address.
  write_file(dir.file("key.info"),
             "keys/k.bin\n" + dir.file("keys/k.bin") + "\n0102030405060708090a0b0c0d0e0f10\n");
  run_ffmpeg(dir, {"-c:v", "libx264", "-g", "25", "-c:a", "aac", "-f", "hls", "-hls_time", "2",
                   "-hls_list_size", "0", "-hls_key_info_file", dir.file("key.info"),
                   dir.file("index.m3u8")});
  const PlanRead read = read_hls(kSite + "index.m3u8", read_file(dir.file("index.m3u8")), {}, {});
  ASSERT_TRUE(read.plan) << read.reason;
  EXPECT_EQ(plan_files(*read.plan), media_files(dir));
  const std::string iv("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 16);
  for (const MediaPart& part : read.plan->tracks[0].parts) {
    SCOPED_TRACE(part.url);
    EXPECT_EQ(part.key_url, kSite + "keys/k.bin");
    EXPECT_EQ(part.iv, iv);
  }
}

TEST(FfmpegStreams, HlsMasterWithVariantsAndAnAudioGroup) {
  TempDir dir;
  // %v becomes the stream's index in the map: 0 and 1 are the large and small video, 2 is the
  // audio both share. Hence p0 to p2 for the playlists and s0_ to s2_ for the segments.
  run_ffmpeg(dir, {"-map", "0:v", "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-g", "25",
                   "-c:a", "aac", "-b:v:0", "400k", "-b:v:1", "150k", "-s:v:1", "160x90", "-f",
                   "hls", "-hls_time", "2", "-hls_list_size", "0", "-master_pl_name",
                   "master.m3u8", "-var_stream_map",
                   "v:0,agroup:aud v:1,agroup:aud a:0,agroup:aud,default:yes",
                   "-hls_segment_filename", dir.file("s%v_%d.ts"), dir.file("p%v.m3u8")});
  struct Row {
    MediaChoice choice;
    std::vector<std::string> playlists;  // fetched, in order
    std::vector<TrackRole> roles;
  } rows[] = {
      {{0, false}, {"p0.m3u8", "p2.m3u8"}, {TrackRole::video, TrackRole::audio}},
      {{2, false}, {"p1.m3u8", "p2.m3u8"}, {TrackRole::video, TrackRole::audio}},
      {{0, true}, {"p2.m3u8"}, {TrackRole::audio}},
  };
  const std::set<std::string> written = media_files(dir);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.playlists.front());
    std::vector<std::string> asked;
    const PlanRead read = read_hls(kSite + "master.m3u8", read_file(dir.file("master.m3u8")),
                                   row.choice, from_folder(dir, asked));
    ASSERT_TRUE(read.plan) << read.reason;
    std::vector<std::string> fetched;
    for (const std::string& url : asked) fetched.push_back(local_name(url));
    EXPECT_EQ(fetched, row.playlists);
    std::vector<TrackRole> roles;
    std::set<std::string> expected;
    for (const MediaTrack& track : read.plan->tracks) roles.push_back(track.role);
    EXPECT_EQ(roles, row.roles);
    // Exactly the segments ffmpeg wrote for the chosen streams.
    for (const std::string& playlist : row.playlists) {
      // The digit after the "p" is the stream's index, so "p2.m3u8" stands for the segments
      // starting with "s2_".
      const std::string stream = "s" + playlist.substr(1, 1) + "_";
      for (const std::string& name : written)
        if (name.starts_with(stream)) expected.insert(name);
    }
    EXPECT_EQ(plan_files(*read.plan), expected);
  }
}

TEST(FfmpegStreams, DashTemplatesWithAndWithoutATimeline) {
  // With "1" the manifest lists the segments' times; with "0" it gives just a duration, and the
  // number of parts has to be worked out. One part too many or too few would show in the
  // comparison of file names.
  for (const char* timeline : {"1", "0"}) {
    SCOPED_TRACE(std::string("timeline ") + timeline);
    // Made anew for each pass, so that files of the first manifest can't be counted for the
    // second.
    TempDir dir;
    run_ffmpeg(dir, {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-g", "25", "-c:a", "aac",
                     "-f", "dash", "-seg_duration", "2", "-use_template", "1", "-use_timeline",
                     timeline, dir.file("manifest.mpd")});
    const PlanRead read =
        read_dash(kSite + "manifest.mpd", read_file(dir.file("manifest.mpd")), {});
    ASSERT_TRUE(read.plan) << read.reason;
    ASSERT_EQ(read.plan->tracks.size(), 2u);
    EXPECT_EQ(read.plan->tracks[0].role, TrackRole::video);
    EXPECT_EQ(read.plan->tracks[1].role, TrackRole::audio);
    EXPECT_EQ(read.plan->tracks[0].init->url, kSite + "init-stream0.m4s");
    EXPECT_EQ(read.plan->tracks[1].init->url, kSite + "init-stream1.m4s");
    EXPECT_EQ(plan_files(*read.plan), media_files(dir));
  }
}

TEST(FfmpegStreams, DashOneFilePerStreamInRanges) {
  TempDir dir;
  run_ffmpeg(dir, {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-g", "25", "-c:a", "aac",
                   "-f", "dash", "-seg_duration", "2", "-use_template", "0", "-single_file", "1",
                   dir.file("manifest.mpd")});
  const PlanRead read = read_dash(kSite + "manifest.mpd", read_file(dir.file("manifest.mpd")), {});
  ASSERT_TRUE(read.plan) << read.reason;
  ASSERT_EQ(read.plan->tracks.size(), 2u);
  EXPECT_EQ(plan_files(*read.plan), media_files(dir));
  for (const MediaTrack& track : read.plan->tracks) {
    SCOPED_TRACE(track.codecs);
    expect_ranges_tile(dir, track);
  }
  // The same manifest read for audio alone must drop the video track, since the two streams are in
  // separate files here.
  const PlanRead audio =
      read_dash(kSite + "manifest.mpd", read_file(dir.file("manifest.mpd")), {0, true});
  ASSERT_TRUE(audio.plan) << audio.reason;
  ASSERT_EQ(audio.plan->tracks.size(), 1u);
  EXPECT_EQ(audio.plan->tracks[0].codecs, "mp4a.40.2");
}

}  // namespace
}  // namespace zephyra::testing

// The join over real media made by the ffmpeg program: the joined file decodes to the frames of
// its parts, holds what was asked (the audio alone, a title), and a join that fails leaves no
// file and no temporary behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/files/files.h"
#include "platform/media/media_join.h"
#include "support/media_maker.h"
#include "support/temp_dir.h"

namespace zephyra::media {
namespace {

using testing::FrameHashes;
using testing::MadeMedia;
using testing::TempDir;
using testing::framemd5;

std::string bytes_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The parts laid end to end, as the parts engine leaves a track on disk.
std::string laid_end_to_end(const std::string& folder, const std::vector<std::string>& parts,
                            const std::string& name) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& part : parts) out << bytes_of(folder + "/" + part);
  return path;
}

std::vector<std::string> numbered(const char* pattern, int first, int count) {
  std::vector<std::string> names;
  for (int n = first; n < first + count; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    names.push_back(name);
  }
  return names;
}

// The tracks of a 3 s clip as the parts engine would hand them over, made once for the suite.
struct Tracks {
  std::string webm;        // the VP9+Opus clip itself
  std::string ts;          // HLS MPEG-TS segments of one variant
  std::string fmp4;        // HLS fMP4: init then segments
  std::string dash_video;  // DASH: the video representation's init and segments
  std::string dash_audio;  // and the audio's
  std::string error;
};

Tracks make_tracks(const std::string& dir) {
  Tracks tracks;
  const MadeMedia clip = testing::make_clip(dir);
  const MadeMedia webm = testing::make_clip(dir, {.codecs = testing::ClipCodecs::vp9_opus});
  for (const char* sub : {"/ts", "/fmp4", "/dash"}) ::mkdir((dir + sub).c_str(), 0700);
  const MadeMedia ts = testing::make_hls(clip.path, dir + "/ts");
  const MadeMedia fmp4 = testing::make_hls(clip.path, dir + "/fmp4", {.fmp4 = true});
  const MadeMedia dash = testing::make_dash(clip.path, dir + "/dash");
  for (const MadeMedia* made : {&clip, &webm, &ts, &fmp4, &dash})
    if (!made->ok()) tracks.error += made->error + "\n";
  tracks.webm = webm.path;
  tracks.ts = laid_end_to_end(dir + "/ts", numbered("seg%03d.ts", 0, 3), "track.ts");
  std::vector<std::string> fmp4_parts = {"init.mp4"};
  for (const std::string& part : numbered("seg%03d.m4s", 0, 3)) fmp4_parts.push_back(part);
  tracks.fmp4 = laid_end_to_end(dir + "/fmp4", fmp4_parts, "track.mp4");
  std::vector<std::string> video = {"init-stream0.m4s"}, audio = {"init-stream1.m4s"};
  for (const std::string& part : numbered("chunk-stream0-%05d.m4s", 1, 3)) video.push_back(part);
  for (const std::string& part : numbered("chunk-stream1-%05d.m4s", 1, 4)) audio.push_back(part);
  tracks.dash_video = laid_end_to_end(dir + "/dash", video, "video.mp4");
  tracks.dash_audio = laid_end_to_end(dir + "/dash", audio, "audio.mp4");
  return tracks;
}

// What the joined file holds, read back with libavformat.
struct Held {
  int video = 0, audio = 0;
  double video_start = 0, audio_start = 0;  // seconds, of the first of each kind
  std::string title;
  std::string format;
};

Held held_in(const std::string& path) {
  Held held;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return held;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> context(
      raw, [](AVFormatContext* c) { avformat_close_input(&c); });
  avformat_find_stream_info(raw, nullptr);
  held.format = raw->iformat->name;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVMediaType type = raw->streams[i]->codecpar->codec_type;
    const AVStream& stream = *raw->streams[i];
    const double start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time * av_q2d(stream.time_base);
    if (type == AVMEDIA_TYPE_VIDEO && held.video++ == 0) held.video_start = start;
    if (type == AVMEDIA_TYPE_AUDIO && held.audio++ == 0) held.audio_start = start;
  }
  // Ogg keeps its tags in each stream's comment header.
  for (int i = -1; i < static_cast<int>(raw->nb_streams) && held.title.empty(); ++i) {
    const AVDictionary* tags = i < 0 ? raw->metadata : raw->streams[i]->metadata;
    if (const AVDictionaryEntry* title = av_dict_get(tags, "title", nullptr, 0)) held.title = title->value;
  }
  return held;
}

class MediaJoin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    made_ = new TempDir();
    tracks_ = new Tracks(make_tracks(made_->path()));
  }
  static void TearDownTestSuite() {
    delete tracks_;
    delete made_;
  }
  void SetUp() override { ASSERT_EQ(tracks_->error, "") << "the test media can't be made"; }

  static TempDir* made_;
  static Tracks* tracks_;
  TempDir out_;  // each test's outputs alone, so a leftover shows
};
TempDir* MediaJoin::made_ = nullptr;
Tracks* MediaJoin::tracks_ = nullptr;

TEST_F(MediaJoin, JoinedFileDecodesToTheFramesOfItsParts) {
  const Tracks& t = *tracks_;
  struct Row {
    const char* name;
    std::vector<std::string> inputs;
    const char* output;
    bool audio_only;
    std::string pictures_of;  // the input whose video the output's must equal; empty: none
    std::string sounds_of;    // the input whose audio the output's must equal
    const char* format;       // the output's container as libavformat reads it back
  } rows[] = {
      {"hls ts to mp4", {t.ts}, "a.mp4", false, t.ts, t.ts, "mov,mp4,m4a,3gp,3g2,mj2"},
      {"hls fmp4 to mp4", {t.fmp4}, "b.mp4", false, t.fmp4, t.fmp4, "mov,mp4,m4a,3gp,3g2,mj2"},
      {"dash video and audio to one mp4", {t.dash_video, t.dash_audio}, "c.mp4", false,
       t.dash_video, t.dash_audio, "mov,mp4,m4a,3gp,3g2,mj2"},
      {"vp9 and opus to webm", {t.webm}, "d.webm", false, t.webm, t.webm, "matroska,webm"},
      {"h264 and aac to mkv", {t.fmp4}, "e.mkv", false, t.fmp4, t.fmp4, "matroska,webm"},
      {"audio only of ts to m4a", {t.ts}, "f.m4a", true, "", t.ts, "mov,mp4,m4a,3gp,3g2,mj2"},
      {"audio only of dash to m4a", {t.dash_video, t.dash_audio}, "g.m4a", true, "", t.dash_audio,
       "mov,mp4,m4a,3gp,3g2,mj2"},
      {"audio only of webm to opus", {t.webm}, "h.opus", true, "", t.webm, "ogg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string output = out_.file(row.output);
    const JoinResult result =
        join_media({.inputs = row.inputs, .output = output, .audio_only = row.audio_only});
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.reason, "");
    const Held held = held_in(output);
    EXPECT_EQ(held.format, row.format);
    EXPECT_EQ(held.video, row.pictures_of.empty() ? 0 : 1);
    EXPECT_EQ(held.audio, 1);

    if (!row.pictures_of.empty()) {
      // Sound and picture as far apart as in the parts.
      const double apart = held.audio_start - held.video_start;
      const double apart_in_parts = held_in(row.sounds_of).audio_start - held_in(row.pictures_of).video_start;
      // FFmpeg's Matroska writer moves Opus by its pre-skip (6.5 ms), as `ffmpeg -c copy` does;
      // parts shifted each to its own start would lose the whole 21 ms of AAC's priming.
      EXPECT_NEAR(apart, apart_in_parts, 0.010);
    }
    // The file starts at its start, wherever the parts' clock stood (MPEG-TS: 1.4 s on).
    const double start = row.pictures_of.empty() ? held.audio_start : std::min(held.audio_start, held.video_start);
    EXPECT_NEAR(start, 0.0, 0.025);
    const FrameHashes pictures = framemd5(output, 'v');
    ASSERT_EQ(pictures.error, "");
    if (row.pictures_of.empty()) {
      EXPECT_TRUE(pictures.lines.empty());
    } else {
      const FrameHashes source = framemd5(row.pictures_of, 'v');
      ASSERT_EQ(source.error, "");
      EXPECT_EQ(pictures.lines.size(), 75u);  // 3 s at 25 a second
      EXPECT_EQ(pictures.contents(), source.contents());
    }
    const FrameHashes sounds = framemd5(output, 'a');
    const FrameHashes source = framemd5(row.sounds_of, 'a');
    ASSERT_EQ(sounds.error, "");
    ASSERT_EQ(source.error, "");
    EXPECT_FALSE(sounds.lines.empty());
    EXPECT_EQ(sounds.contents(), source.contents());
  }
  // Nothing but the outputs: every temporary was renamed into place.
  EXPECT_EQ(files::names_in(out_.path()).size(), std::size(rows));
}

TEST_F(MediaJoin, TitleIsWrittenAsTheFilesTitleTag) {
  const Tracks& t = *tracks_;
  struct Row {
    std::vector<std::string> inputs;
    const char* output;
    bool audio_only;
  } rows[] = {
      {{t.ts}, "a.mp4", false},
      {{t.webm}, "b.webm", false},
      {{t.dash_audio}, "c.m4a", true},
      {{t.webm}, "d.opus", true},
  };
  const std::string title = "Größe — «Titel» 2";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.output);
    const std::string output = out_.file(row.output);
    const JoinResult result =
        join_media({.inputs = row.inputs, .output = output, .title = title, .audio_only = row.audio_only});
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(held_in(output).title, title);
  }
}

std::string noise(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(MediaJoin, FailedJoinLeavesNoFileAndSaysWhy) {
  const Tracks& t = *tracks_;
  TempDir in;
  write_bytes(in.file("noise.ts"), noise(200000));
  const std::string fmp4 = bytes_of(t.fmp4);
  write_bytes(in.file("cut.mp4"), fmp4.substr(0, fmp4.size() * 2 / 3));
  const std::string whole = bytes_of(made_->file("clip.mp4"));
  write_bytes(in.file("half.mp4"), whole.substr(0, whole.size() / 2));
  // A playlist among the parts names a file it would have FFmpeg read in its place.
  write_bytes(in.file("list.ts"), "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n" + t.ts +
                                      "\n#EXT-X-ENDLIST\n");
  write_bytes(in.file("a_file"), "not a folder");
  const std::atomic<bool> raised{true};

  struct Row {
    const char* name;
    std::vector<std::string> inputs;
    std::string output;
    bool audio_only;
    const std::atomic<bool>* stop;
    const char* reason_holds;
  } rows[] = {
      {"random bytes", {in.file("noise.ts")}, out_.file("a.mp4"), false, nullptr, "noise.ts"},
      {"missing part", {in.file("gone.ts")}, out_.file("b.mp4"), false, nullptr, "gone.ts"},
      {"fmp4 cut short", {in.file("cut.mp4")}, out_.file("c.mp4"), false, nullptr, "cut.mp4"},
      {"mp4 without its index", {in.file("half.mp4")}, out_.file("d.mp4"), false, nullptr, "half.mp4"},
      {"a second part broken", {t.dash_video, in.file("noise.ts")}, out_.file("e.mp4"), false, nullptr,
       "noise.ts"},
      {"playlist as a part", {in.file("list.ts")}, out_.file("f.mp4"), false, nullptr, "list.ts"},
      {"folder is a file", {t.ts}, in.file("a_file") + "/g.mp4", false, nullptr, "can't be written"},
      {"folder missing", {t.ts}, out_.file("none") + "/h.mp4", false, nullptr, "can't be written"},
      {"stop raised", {t.ts}, out_.file("i.mp4"), false, &raised, "stopped"},
      {"no audio to keep", {t.dash_video}, out_.file("j.m4a"), true, nullptr, "no audio stream"},
      {"codec the container can't hold", {t.webm}, out_.file("k.m4a"), true, nullptr, "opus"},
      {"unknown container", {t.ts}, out_.file("l.xyz"), false, nullptr, "xyz"},
      {"no parts", {}, out_.file("m.mp4"), false, nullptr, "no part"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const JoinResult result =
        join_media({.inputs = row.inputs, .output = row.output, .audio_only = row.audio_only}, row.stop);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find(row.reason_holds), std::string::npos) << result.reason;
    EXPECT_FALSE(files::exists(row.output));
    // No temporary either, beside the output or anywhere in the test's folders.
    EXPECT_EQ(files::names_in(out_.path()), std::vector<std::string>{});
    EXPECT_EQ(files::names_in(in.path()).size(), 5u);
  }
}

// Standard error sent to a file while it lives.
class StderrToFile {
 public:
  explicit StderrToFile(const std::string& path) : saved_(::dup(2)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrToFile() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

 private:
  int saved_;
};

TEST_F(MediaJoin, FfmpegsMessagesStayOffStandardError) {
  TempDir in;
  // Damaged media FFmpeg has much to say about.
  const std::string fmp4 = bytes_of(tracks_->fmp4);
  std::string damaged = fmp4.substr(0, fmp4.size() / 2) + noise(5000) + fmp4.substr(fmp4.size() / 2 + 5000);
  write_bytes(in.file("damaged.mp4"), damaged);
  write_bytes(in.file("noise.ts"), noise(100000));
  {
    StderrToFile redirected(in.file("stderr"));
    for (const char* part : {"damaged.mp4", "noise.ts"})
      join_media({.inputs = {in.file(part)}, .output = out_.file("a.mp4")});
  }
  EXPECT_EQ(bytes_of(in.file("stderr")), "");
}

}  // namespace
}  // namespace zephyra::media

// zephyra-cli on real media of another site, made by the ffmpeg program: an HLS playlist and a
// DASH manifest become one file of the clip's own frames, and --audio-only keeps the sound
// alone, from a direct link, a playlist and a manifest alike.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "cli_program.h"
#include "support/cli_process.h"
#include "demo_site/demo_site.h"
#include "resolve/address_id.h"
#include "talvik_proc/sidecar.h"
#include "support/file_bytes.h"
#include "support/media_maker.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

std::string type_of(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".m3u8") return "application/vnd.apple.mpegurl";
  if (ext == ".mpd") return "application/dash+xml";
  if (ext == ".ts") return "video/mp2t";
  if (ext == ".mp4" || ext == ".m4s") return "video/mp4";
  return "application/octet-stream";
}

class CliOtherMedia : public ::testing::Test {
 protected:
  // Made once for the suite: each form takes ffmpeg a few seconds.
  static void SetUpTestSuite() {
    media_ = std::make_unique<TempDir>();
    clip_ = make_clip(media_->path());
    if (!clip_.ok()) return;
    fs::create_directory(media_->file("hls"));
    fs::create_directory(media_->file("dash"));
    hls_ = make_hls(clip_.path, media_->file("hls"), {.two_variants = true, .aes128 = true});
    dash_ = make_dash(clip_.path, media_->file("dash"));
    if (!dash_.ok()) return;
    // The manifest's sound as its segments hold it: 3 s of one-second segments. ffmpeg writes a
    // fourth audio chunk past the presentation's end (the AAC priming shifts the sound), which
    // the manifest does not list and no player plays.
    std::string laid = read_file(media_->file("dash/init-stream1.m4s"));
    for (const char* chunk : {"00001", "00002", "00003"})
      laid += read_file(media_->file(std::string("dash/chunk-stream1-") + chunk + ".m4s"));
    write_file(media_->file("dash-sound.mp4"), laid);
  }
  static void TearDownTestSuite() { media_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(clip_.ok()) << clip_.error;
    ASSERT_TRUE(hls_.ok()) << hls_.error;
    ASSERT_TRUE(dash_.ok()) << dash_.error;
    ASSERT_TRUE(site.start());
    ASSERT_TRUE(other.start());
    for (const std::string folder : {"hls", "dash"})
      for (const auto& entry : fs::directory_iterator(media_->file(folder))) {
        demo::StreamOptions options;
        options.content_type = type_of(entry.path());
        ASSERT_TRUE(other.add_file("/" + folder + "/" + entry.path().filename().string(),
                                   entry.path().string(), options));
      }
    ASSERT_TRUE(other.add_file("/clips/clip.mp4", clip_.path));
  }

  static std::vector<std::string> frames(const std::string& path, char what) {
    const FrameHashes hashes = framemd5(path, what);
    EXPECT_TRUE(hashes.error.empty()) << path << ": " << hashes.error;
    return hashes.contents();
  }

  // The clip's sound whole and in order at the end of `got`, after at most one frame: the AAC
  // priming frame the clip's MP4 edit list hides and a cut form (MPEG-TS, fMP4 segments) keeps.
  static bool holds_sound(const std::vector<std::string>& got, const std::vector<std::string>& sound) {
    if (got.size() < sound.size() || got.size() - sound.size() > 1) return false;
    return std::equal(sound.begin(), sound.end(), got.end() - static_cast<long>(sound.size()));
  }

  static inline std::unique_ptr<TempDir> media_;
  static inline MadeMedia clip_, hls_, dash_;
  demo::DemoSite site;   // the video site, asked for nothing here
  demo::DemoSite other;  // another site serving the media
  TempDir home;
  const std::string videos = home.file("videos");
};

TEST_F(CliOtherMedia, StreamsOfPartsAndAudioOnlyGiveTheClipsOwnFrames) {
  const struct Row {
    const char* name;
    const char* route;
    bool audio_only;
    const char* file;
    bool dash;  // its sound is the manifest's own
  } rows[] = {
      {"HLS master, AES-128", "/hls/master.m3u8", false, "master.mp4", false},
      {"DASH, video and sound apart", "/dash/manifest.mpd", false, "manifest.mp4", true},
      {"audio only of a direct link", "/clips/clip.mp4", true, "clip.m4a", false},
      {"audio only of a playlist", "/hls/master.m3u8", true, "master.m4a", false},
      {"audio only of a manifest", "/dash/manifest.mpd", true, "manifest.m4a", true},
  };
  const std::vector<std::string> pictures = frames(clip_.path, 'v');
  const std::vector<std::string> clip_sound = frames(clip_.path, 'a');
  const std::vector<std::string> dash_sound = frames(media_->file("dash-sound.mp4"), 'a');
  ASSERT_FALSE(pictures.empty());
  ASSERT_FALSE(clip_sound.empty());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"--dir", videos, "--force", other.base_url() + row.route};
    if (row.audio_only) args.insert(args.begin(), "--audio-only");
    const CliResult result = run_cli(home, site.port(), args);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::string file = videos + "/" + row.file;
    ASSERT_TRUE(fs::exists(file)) << result.out;
    const std::vector<std::string> got = frames(file, 'a');
    const std::vector<std::string>& sound = row.dash ? dash_sound : clip_sound;
    EXPECT_TRUE(holds_sound(got, sound)) << got.size() << " frames of sound, the clip's " << sound.size();
    if (row.audio_only)
      EXPECT_TRUE(frames(file, 'v').empty());
    else
      EXPECT_EQ(frames(file, 'v'), pictures);
    fs::remove(file);
  }
  EXPECT_TRUE(site.requests().empty());
}

// The stored queue holds the playlist's address: a run killed among its parts is taken on by
// --restore, which reads the playlist again and fetches only the parts not yet whole.
TEST_F(CliOtherMedia, APlaylistKilledAmongItsPartsIsRestoredByItsAddress) {
  fs::create_directory(home.file("single"));
  const MadeMedia single = make_hls(clip_.path, home.file("single"), {});
  ASSERT_TRUE(single.ok()) << single.error;
  const auto serve = [&](int64_t drip) {
    for (const auto& entry : fs::directory_iterator(home.file("single"))) {
      demo::StreamOptions options;
      options.content_type = type_of(entry.path());
      if (entry.path().extension() == ".ts") options.drip_bytes_per_second = drip;
      ASSERT_TRUE(other.add_file("/live/" + entry.path().filename().string(), entry.path().string(), options));
    }
  };
  serve(40000);
  const std::string address = other.base_url() + "/live/index.m3u8";
  const std::vector<std::string> env = {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()),
                                        "XDG_CONFIG_HOME=" + home.file("config"), "HOME=" + home.path(),
                                        "PATH=/usr/bin:/bin"};
  const pid_t first = spawn_program(ZEPHYRA_CLI, {"--dir", videos, "--connections", "1", address}, env,
                                    home.file("first.txt"), O_TRUNC);
  ASSERT_NE(first, -1);
  const auto whole_parts = [&] {
    int count = 0;
    std::error_code none;
    if (fs::exists(videos))
      for (const auto& entry : fs::directory_iterator(videos, none))
        count += entry.path().extension() == ".part";
    return count;
  };
  // Whole once its sidecar names it: a kill before that loses it.
  const std::string sidecar = videos + "/" + address_id(address) + ".info";
  ASSERT_TRUE(eventually([&] {
    const auto info = read_sidecar(sidecar);
    return info && !info->parts.empty();
  }));
  kill(first, SIGKILL);
  EXPECT_EQ(exit_code_within(first, std::chrono::seconds(30)), 128 + SIGKILL);
  ASSERT_FALSE(fs::exists(videos + "/index.mp4"));

  serve(0);
  const CliResult second = run_cli(home, site.port(), {"--dir", videos, "--restore"});
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  const std::string file = videos + "/index.mp4";
  ASSERT_TRUE(fs::exists(file)) << second.out;
  EXPECT_EQ(frames(file, 'v'), frames(clip_.path, 'v'));
  // The first part came whole in the killed run and was never asked for again.
  EXPECT_EQ(other.requests_for("/live/seg000.ts").size(), 1u);
  EXPECT_EQ(whole_parts(), 0);
}

}  // namespace
}  // namespace zephyra::testing

// The demo program over real media made by scripts/make-demo-media (small clips, made once for
// the suite): what it serves decodes as the files made, over real sockets.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo_site/media_files.h"
#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "demo_program.h"
#include "site_client.h"
#include "support/file_bytes.h"
#include "support/media_maker.h"
#include "support/temp_dir.h"

namespace zephyra::demo {
namespace {

namespace fs = std::filesystem;
using testing::get_url;
using zephyra::testing::framemd5;

struct Finished {
  int status = -1;  // exit code, -1 when it could not start or a signal ended it
  std::string out;
};

// Runs a program found on PATH with its standard output read to the end.
Finished run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Finished result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  if (pid <= 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Finished make_media(const std::string& dir) {
  return run({ZEPHYRA_SOURCE_DIR "/scripts/make-demo-media", "--small", "--program", ZEPHYRA_DEMO_SITE_PROGRAM, dir});
}

class DemoMediaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = std::make_unique<zephyra::testing::TempDir>();
    made_ = make_media(media_->path());
  }
  static void TearDownTestSuite() { media_.reset(); }

  void SetUp() override { ASSERT_EQ(made_.status, 0) << "scripts/make-demo-media failed"; }

  static std::string dir() { return media_->path(); }

  static inline std::unique_ptr<zephyra::testing::TempDir> media_;
  static inline Finished made_;
};

TEST_F(DemoMediaTest, WatchPagesStreamTheClipsWithTheirTypes) {
  Program program({"--port", "0", "--media", dir()});
  ASSERT_TRUE(program.started());
  const std::string base = program.address();
  ASSERT_FALSE(base.empty()) << "it did not start";

  auto catalog = default_catalog();
  // The page's picks of the largest and smallest go by the files' sizes.
  ASSERT_EQ(use_media_files(catalog, dir()), "");
  std::vector<std::string> containers_decoded;
  for (const DemoVideo& video : catalog) {
    EXPECT_EQ(get_url(base + "/watch?v=" + video.id).body, watch_page(video, base));
    for (std::size_t i = 0; i < video.streams.size(); ++i) {
      const std::string file = dir() + "/" + media_file(video, i);
      SCOPED_TRACE(file);
      const auto stream = get_url(base + stream_path(video, i));
      EXPECT_EQ(stream.status, 200);
      EXPECT_EQ(stream.content_type, media_type_of(file));
      EXPECT_TRUE(stream.body == zephyra::testing::read_file(file)) << "not the clip's bytes";
      // Decoded frames, once per container: the clip as the site serves it plays as made.
      const std::string container = fs::path(file).extension().string();
      if (std::find(containers_decoded.begin(), containers_decoded.end(), container) != containers_decoded.end())
        continue;
      containers_decoded.push_back(container);
      for (const char kind : {'v', 'a'}) {
        const auto served = framemd5(base + stream_path(video, i), kind);
        const auto made = framemd5(file, kind);
        EXPECT_EQ(served.error, "");
        EXPECT_FALSE(made.lines.empty()) << kind;
        EXPECT_EQ(served.lines, made.lines) << kind;
      }
    }
  }
  EXPECT_EQ(containers_decoded.size(), 4u) << "mp4, webm, flv and 3gp";
}

TEST_F(DemoMediaTest, TheOtherKindsAnswerWithTheirTypesAndPlay) {
  Program program({"--port", "0", "--media", dir()});
  ASSERT_TRUE(program.started());
  const std::string base = program.address();
  ASSERT_FALSE(base.empty());
  const std::string port = base.substr(base.rfind(':') + 1);
  const std::string other = "http://localhost:" + port;

  struct Row {
    std::string url;
    std::string type;
  };
  const std::vector<Row> rows{
      {base + "/media/clip.mp4", "video/mp4"},
      {base + "/media/hls/master.m3u8", "application/vnd.apple.mpegurl"},
      {base + "/media/hls/180p/index.m3u8", "application/vnd.apple.mpegurl"},
      {base + "/media/hls/360p/seg_000.ts", "video/mp2t"},
      {base + "/media/hls/key.bin", "application/octet-stream"},
      {base + "/media/dash/manifest.mpd", "application/dash+xml"},
      {base + "/media/dash/init-0.mp4", "video/mp4"},
      {base + "/media/dash/chunk-1-00001.m4s", "video/iso.segment"},
      {other + "/elsewhere/", "text/html; charset=utf-8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    const auto got = get_url(row.url);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.content_type, row.type);
    EXPECT_FALSE(got.body.empty());
  }

  EXPECT_EQ(get_url(base + "/media/hls/key.bin").body.size(), 16u);
  // Encrypted: a plain transport stream begins with its sync byte.
  EXPECT_FALSE(get_url(base + "/media/hls/360p/seg_000.ts").body.starts_with('\x47'));
  const std::string master = get_url(base + "/media/hls/master.m3u8").body;
  EXPECT_NE(master.find("360p/index.m3u8"), std::string::npos);
  EXPECT_NE(master.find("180p/index.m3u8"), std::string::npos);
  EXPECT_NE(get_url(base + "/media/hls/360p/index.m3u8").body.find("METHOD=AES-128"), std::string::npos);
  const std::string manifest = get_url(base + "/media/dash/manifest.mpd").body;
  EXPECT_NE(manifest.find("contentType=\"video\""), std::string::npos);
  EXPECT_NE(manifest.find("contentType=\"audio\""), std::string::npos);

  // Each plays through the site: four seconds at 25 frames a second, and sound beside.
  struct Play {
    std::string url;
    char kind;
    std::size_t frames;  // 0: some
  };
  for (const Play& play : std::vector<Play>{{base + "/media/hls/360p/index.m3u8", 'v', 100},
                                             {base + "/media/hls/master.m3u8", 'a', 0},
                                             {base + "/media/dash/manifest.mpd", 'v', 100},
                                             {base + "/media/dash/manifest.mpd", 'a', 0},
                                             {base + "/media/clip.mp4", 'v', 25}}) {
    SCOPED_TRACE(play.url + " " + play.kind);
    const auto decoded = framemd5(play.url, play.kind);
    EXPECT_EQ(decoded.error, "");
    if (play.frames > 0) {
      EXPECT_EQ(decoded.lines.size(), play.frames);
    } else {
      EXPECT_FALSE(decoded.lines.empty());
    }
  }

  // The other site's page names its videos on its own host, and each of its links answers.
  const std::string page = get_url(other + "/elsewhere/").body;
  EXPECT_NE(page.find("<meta property=\"og:video\" content=\"" + other + "/media/clip.mp4\">"), std::string::npos);
  for (const std::string link : {"/media/clip.mp4", "/media/hls/master.m3u8", "/media/dash/manifest.mpd"}) {
    SCOPED_TRACE(link);
    EXPECT_NE(page.find("src=\"" + link + "\""), std::string::npos);
    EXPECT_EQ(get_url(other + link).status, 200);
  }
}

TEST_F(DemoMediaTest, RefusesAFolderWithoutItsClips) {
  zephyra::testing::TempDir empty;
  // A clip left empty by a run that was stopped reads as missing, not as a clip of no bytes.
  zephyra::testing::TempDir cut;
  fs::copy(dir(), cut.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const DemoVideo last = default_catalog().back();
  const std::string cut_clip = media_file(last, last.streams.size() - 1);
  zephyra::testing::write_file(cut.file(cut_clip), "");
  for (const std::string& folder : {empty.path(), empty.file("none"), cut.path()}) {
    SCOPED_TRACE(folder);
    Program program({"--port", "0", "--media", folder});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.line(), std::nullopt) << "it listened";
    EXPECT_EQ(program.exit_status(), 2);
  }
}

// Finished again, it keeps what is whole and remakes what is missing, whatever a stopped run left.
TEST_F(DemoMediaTest, MakingAgainKeepsWhatIsWhole) {
  zephyra::testing::TempDir again;
  fs::copy(dir(), again.path(), fs::copy_options::recursive);
  const DemoVideo video = default_catalog().front();
  const std::string kept = again.file(media_file(video, 0));
  const std::string remade = again.file(media_file(video, 1));
  const std::string kept_bytes = zephyra::testing::read_file(kept);
  // Marked so that a remade copy would differ.
  zephyra::testing::write_file(kept, kept_bytes + "kept");
  fs::remove(remade);
  zephyra::testing::write_file(remade + ".part", "cut short");
  fs::remove_all(again.file("media/hls"));
  fs::create_directories(again.file("media/hls.part/360p"));
  zephyra::testing::write_file(again.file("media/hls.part/master.m3u8"), "#EXTM3U\n");

  ASSERT_EQ(make_media(again.path()).status, 0);
  EXPECT_EQ(zephyra::testing::read_file(kept), kept_bytes + "kept");
  EXPECT_EQ(framemd5(remade, 'v').lines, framemd5(dir() + "/" + media_file(video, 1), 'v').lines)
      << "the same commands make the same clip";
  EXPECT_FALSE(fs::exists(remade + ".part"));
  EXPECT_FALSE(fs::exists(again.file("media/hls.part")));
  EXPECT_EQ(zephyra::testing::read_file(again.file("media/hls/master.m3u8")),
            zephyra::testing::read_file(dir() + "/media/hls/master.m3u8"));
  EXPECT_TRUE(fs::exists(again.file("media/hls/360p/seg_001.ts")));
}

}  // namespace
}  // namespace zephyra::demo

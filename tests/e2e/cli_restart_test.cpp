// zephyra-cli against the local site: a run killed with SIGKILL in the middle of its transfers,
// then a run with --restore that completes every file to the exact bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <system_error>

#include "demo_site/video_pages.h"
#include "support/cli_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

class CliRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }

  // Serves every stream slowly or at full speed.
  void pace_streams(int64_t bytes_per_second) {
    for (const auto& video : catalog)
      for (std::size_t i = 0; i < video.streams.size(); ++i) {
        demo::StreamOptions options;
        options.seed = video.streams[i].seed;
        options.drip_bytes_per_second = bytes_per_second;
        site.add_stream(demo::stream_path(video, i), video.streams[i].size, options);
      }
  }

  pid_t spawn(std::vector<std::string> args) {
    const pid_t pid = spawn_program(
        ZEPHYRA_CLI, std::move(args),
        {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()),
         "XDG_CONFIG_HOME=" + home.file("config"), "HOME=" + home.path(), "PATH=/usr/bin:/bin"},
        home.file("out.txt"), O_APPEND);
    EXPECT_NE(pid, -1);
    return pid;
  }

  static int exit_code(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  int64_t bytes_on_disk() const {
    int64_t sum = 0;
    if (!std::filesystem::exists(videos)) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(videos))
      // The run goes on meanwhile: a sidecar's temporary file may be renamed under us.
      if (std::error_code gone; entry.path().extension() != ".info") {
        const auto size = std::filesystem::file_size(entry.path(), gone);
        if (!gone) sum += static_cast<int64_t>(size);
      }
    return sum;
  }

  const std::vector<demo::DemoVideo> catalog = demo::default_catalog();
  demo::DemoSite site;
  TempDir home;
  const std::string videos = home.file("videos");
};

TEST_F(CliRestart, KilledRunIsCompletedExactlyByARestoringRun) {
  pace_streams(200000);
  const pid_t first = spawn({"--dir", videos, "--max", "3", "anything"});
  ASSERT_TRUE(eventually([&] { return bytes_on_disk() > 300000; }));
  kill(first, SIGKILL);
  EXPECT_EQ(exit_code(first), 128 + SIGKILL);

  pace_streams(0);
  site.clear_requests();
  const pid_t second = spawn({"--dir", videos, "--restore"});
  ASSERT_EQ(exit_code(second), 0) << read_file(home.file("out.txt"));

  // Every listed video is on disk whole: the "large" choice is each video's biggest stream.
  int ranged = 0;
  for (const auto& video : catalog) {
    SCOPED_TRACE(video.id);
    std::size_t best = 0;
    for (std::size_t i = 1; i < video.streams.size(); ++i)
      if (video.streams[i].size > video.streams[best].size) best = i;
    const auto& stream = video.streams[best];
    const std::string expected = demo::stream_bytes(stream.seed, 0, stream.size);
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(videos)) {
      if (entry.path().extension() == ".info") continue;
      if (static_cast<int64_t>(entry.file_size()) != stream.size) continue;
      found = found || read_file(entry.path().string()) == expected;
    }
    EXPECT_TRUE(found);
    for (const auto& r : site.requests_for(demo::stream_path(video, best)))
      ranged += !r.header("Range").empty();
  }
  EXPECT_GT(ranged, 0);  // at least one transfer went on from where the killed run left it
}

}  // namespace
}  // namespace zephyra::testing

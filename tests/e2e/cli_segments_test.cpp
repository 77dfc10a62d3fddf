// zephyra-cli with several connections per file, against a site that holds each connection to a
// rate: --connections 1 opens one, and a run killed while parts are fetched is completed exactly
// by --restore, with no side file left.
#include <gtest/gtest.h>
#include <signal.h>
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

constexpr int64_t kSize = 3 << 20;
constexpr uint32_t kSeed = 77;
// Parts are tried from 512 KiB left, at least 128 KiB long, a decision every 100 ms.
const std::string kThresholds = "ZEPHYRA_SEGMENT_THRESHOLDS=524288,131072,100";

class CliSegments : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }

  // Every connection held to `bytes_per_second`.
  void pace(int64_t bytes_per_second) {
    site.add_stream(stream(), kSize, {.seed = kSeed, .drip_bytes_per_second = bytes_per_second, .etag = "\"c1\""});
  }

  std::string stream() const { return demo::stream_path(catalog[0], 0); }

  pid_t spawn(std::vector<std::string> args, const std::string& thresholds = kThresholds) {
    const pid_t pid = spawn_program(
        ZEPHYRA_CLI, std::move(args),
        {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()), "XDG_CONFIG_HOME=" + home.file("config"),
         "HOME=" + home.path(), "PATH=/usr/bin:/bin", thresholds},
        home.file("out.txt"), O_APPEND);
    EXPECT_NE(pid, -1);
    return pid;
  }

  static int exit_code(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The files of the download folder, by kind.
  std::vector<std::string> files_in(bool side) const {
    std::vector<std::string> found;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(videos, none)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".info") continue;
      if ((name.find(".part-") != std::string::npos) == side) found.push_back(entry.path().string());
    }
    return found;
  }

  int ranged_requests() const {
    int ranged = 0;
    for (const auto& r : site.requests_for(stream())) ranged += !r.header("Range").empty();
    return ranged;
  }

  const std::vector<demo::DemoVideo> catalog = {
      {"Seg-ments01", "Harbour at Dawn", {{"large", "video/mp4", kSize, kSeed}}}};
  demo::DemoSite site;
  TempDir home;
  const std::string videos = home.file("videos");
};

struct Connections {
  const char* name;
  std::string value;
  bool parts;  // ranged requests expected
  int most_at_once;  // connections the site served at once, at most
};

TEST_F(CliSegments, ConnectionsOptionChoosesHowManyOpen) {
  const Connections cases[] = {{"one", "1", false, 1}, {"auto", "auto", true, 8}, {"three", "3", true, 3}};
  for (const Connections& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(videos);
    pace(c.value == "1" ? 8 << 20 : 1 << 20);
    site.clear_requests();
    // --force: the history holds the video once the first case downloaded it.
    const pid_t run = spawn({"--dir", videos, "--connections", c.value, "--force", "anything"});
    ASSERT_EQ(exit_code(run), 0) << read_file(home.file("out.txt"));
    const auto done = files_in(false);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(read_file(done[0]) == demo::stream_bytes(kSeed, 0, kSize));
    EXPECT_TRUE(files_in(true).empty());
    EXPECT_EQ(ranged_requests() > 0, c.parts);
    // At the site, the size probe's answer and a finished part's may still be winding down (a
    // trickling answer notices its client gone at its next write) as new connections begin.
    EXPECT_LE(site.most_answers_at_once(stream()), c.most_at_once + (c.parts ? 2 : 1));
    if (c.parts) {
      EXPECT_GE(site.most_answers_at_once(stream()), 2);
    }
    // With one connection: the size probe and the one transfer, as always.
    if (!c.parts) {
      EXPECT_EQ(site.requests_for(stream()).size(), 2u);
    }
  }
}

// What a throttling server needed is stored: the next program's file from it starts with that
// many at once, where windows longer than the file would leave it at one (and the size probe's
// answer winding down).
TEST_F(CliSegments, AServersNeedOutlivesTheProgram) {
  const struct {
    const char* name;
    std::string thresholds;
  } runs[] = {{"the first program finds the connections", kThresholds},
              {"the next starts with them", "ZEPHYRA_SEGMENT_THRESHOLDS=524288,131072,100000,100000"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove_all(videos);
    pace(1 << 20);  // counts the answers at once afresh
    const pid_t run = spawn({"--dir", videos, "--force", "anything"}, r.thresholds);
    ASSERT_EQ(exit_code(run), 0) << read_file(home.file("out.txt"));
    const auto done = files_in(false);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(read_file(done[0]) == demo::stream_bytes(kSeed, 0, kSize));
    EXPECT_GE(site.most_answers_at_once(stream()), 4);
  }
}

TEST_F(CliSegments, KilledWhilePartsAreFetchedThenRestoredEndsExact) {
  pace(512 << 10);
  const pid_t first = spawn({"--dir", videos, "--connections", "4", "anything"});
  // Killed once parts are on disk beyond the file.
  ASSERT_TRUE(eventually([&] {
    for (const auto& side : files_in(true)) {
      std::error_code gone;  // joined and removed meanwhile
      const auto size = std::filesystem::file_size(side, gone);
      if (!gone && size > 100000) return true;
    }
    return false;
  }));
  kill(first, SIGKILL);
  EXPECT_EQ(exit_code(first), 128 + SIGKILL);

  // What the kill left: the file a prefix of the stream, each side file a prefix of its part.
  const auto left = files_in(false);
  ASSERT_EQ(left.size(), 1u);
  const std::string prefix = read_file(left[0]);
  EXPECT_TRUE(prefix == demo::stream_bytes(kSeed, 0, static_cast<int64_t>(prefix.size())));
  for (const auto& side : files_in(true)) {
    const int64_t start = std::stoll(side.substr(side.rfind('-') + 1));
    const std::string part = read_file(side);
    EXPECT_TRUE(part == demo::stream_bytes(kSeed, start, static_cast<int64_t>(part.size()))) << side;
  }

  pace(0);
  const pid_t second = spawn({"--dir", videos, "--restore"});
  ASSERT_EQ(exit_code(second), 0) << read_file(home.file("out.txt"));
  const auto done = files_in(false);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(read_file(done[0]) == demo::stream_bytes(kSeed, 0, kSize));
  EXPECT_TRUE(files_in(true).empty());
}

}  // namespace
}  // namespace zephyra::testing

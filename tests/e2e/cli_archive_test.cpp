// zephyra-cli --archive with files from outside: one that is no regular file or whose reads fail
// ends the run at once with the reason and exit code 2, before anything is fetched; Ctrl-C stops
// the read of an archive of any size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "demo_site/video_pages.h"
#include "support/cli_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

class CliArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }

  pid_t spawn(const std::string& archive) {
    const pid_t pid = spawn_program(
        ZEPHYRA_CLI, {"--dir", home.file("videos"), "--archive", archive, watch()},
        {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()),
         "XDG_CONFIG_HOME=" + home.file("config"), "HOME=" + home.path(), "PATH=/usr/bin:/bin"},
        home.file("out.txt"), O_TRUNC, home.file("err.txt"));
    EXPECT_NE(pid, -1);
    return pid;
  }

  // Whether the process holds the file open.
  static bool holds_open(pid_t pid, const std::string& path) {
    std::error_code gone;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", gone))
      if (fs::read_symlink(fd.path(), gone) == path) return true;
    return false;
  }

  std::string output() const { return read_file(home.file("out.txt")) + read_file(home.file("err.txt")); }
  std::string watch() const { return site.base_url() + "/watch?v=" + catalog[0].id; }

  const std::vector<demo::DemoVideo> catalog = demo::default_catalog();
  demo::DemoSite site;
  TempDir home;
};

TEST_F(CliArchive, AnArchiveThatIsNoRegularFileOrFailsEndsTheRunWithTheReason) {
  const std::string fifo = home.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    std::string said;
  } rows[] = {
      // No writer: an open that waits for one never returns, and the signals are no help.
      {"a FIFO", fifo, "--archive " + fifo + ": can't be read: not a regular file"},
      // Endless: read whole it would take every byte of memory.
      {"a device without end", "/dev/zero", "--archive /dev/zero: can't be read: not a regular file"},
      // Reads fail with EIO.
      {"an unreadable file", "/proc/self/mem", "--archive /proc/self/mem: can't be read: Input/output error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    site.clear_requests();
    EXPECT_EQ(exit_code_within(spawn(row.path), std::chrono::seconds(60)), 2) << output();
    EXPECT_NE(output().find(row.said), std::string::npos) << output();
    EXPECT_TRUE(site.requests_for("/watch?v=" + catalog[0].id).empty());
  }
}

TEST_F(CliArchive, ASignalStopsTheReadOfAnyArchive) {
  // A terabyte of one line, sparse on disk: read to its end it would outlast any test.
  const std::string archive = home.file("archive.txt");
  write_file(archive, "youtube First_1\n");
  fs::resize_file(archive, int64_t{1} << 40);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const pid_t pid = spawn(archive);
    ASSERT_TRUE(eventually([&] { return holds_open(pid, archive); })) << output();
    kill(pid, signal);
    EXPECT_EQ(exit_code_within(pid, std::chrono::seconds(10)), 130) << output();
    EXPECT_NE(output().find("interrupted: nothing was started"), std::string::npos) << output();
    EXPECT_TRUE(site.requests_for("/watch?v=" + catalog[0].id).empty());
  }
}

}  // namespace
}  // namespace zephyra::testing

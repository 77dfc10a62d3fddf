// One program per settings store, as real processes: the window program holds the store; a second
// window program and zephyra-cli are told "Zephyra is already running" and end without reading or
// writing the queue; once the holder is killed, the next start runs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "demo_site/video_pages.h"
#include "platform/registry.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

constexpr std::string_view kSettingsKey = "\\SOFTWARE\\Talvik\\Zephyra\\Settings";
constexpr std::string_view kQueue = "gone1\r\n";  // an id the site doesn't know: nothing downloads

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
    // The test reads and writes the programs' store through its own connection.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->write_string("dllist", kQueue));
    ASSERT_TRUE(key->write_string("dirtosave", home.file("videos")));
  }
  void TearDown() override {
    for (const pid_t pid : running) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    unsetenv("XDG_CONFIG_HOME");
  }

  // Starts the program with its stderr in `log`; killed at the end of the test if still running.
  pid_t spawn(const char* program, std::vector<std::string> args, const std::string& log) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()),
                                    "XDG_CONFIG_HOME=" + config, "HOME=" + home.path(),
                                    "PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) running.push_back(pid);
    return pid;
  }

  int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::erase(running, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::size_t queue_fetches() const { return site.requests_for("/watch?v=gone1").size(); }
  static std::optional<std::string> stored_queue() {
    auto key = RegistryKey::open(kSettingsKey);
    return key ? key->read_string("dllist") : std::nullopt;
  }

  const std::vector<demo::DemoVideo> catalog = demo::default_catalog();
  demo::DemoSite site;
  TempDir home;
  const std::string config = home.file("config");
  std::vector<pid_t> running;
};

TEST_F(SingleInstance, WindowProgramKeepsTheStoreFromASecondStartAndTheCli) {
  const pid_t first = spawn(ZEPHYRA_WINDOW_PROGRAM, {}, home.file("first.log"));
  // Its restore asks for the queued id: by then it holds the store.
  ASSERT_TRUE(eventually([&] { return queue_fetches() == 1; }));

  const pid_t second = spawn(ZEPHYRA_WINDOW_PROGRAM, {}, home.file("second.log"));
  ASSERT_TRUE(eventually([&] {
    return text_of(home.file("second.log")).find("Zephyra is already running") != std::string::npos;
  }));
  // It says so before it reads anything, and stays on its message until the user closes it.
  kill(second, SIGKILL);
  finish(second);

  const pid_t cli = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("videos")},
                          home.file("cli.log"));
  EXPECT_EQ(finish(cli), 3);
  EXPECT_EQ(text_of(home.file("cli.log")), "Zephyra is already running\n");
  EXPECT_EQ(queue_fetches(), 1u);  // neither restored the queue
  EXPECT_EQ(stored_queue(), std::string(kQueue));

  // A killed holder leaves no lock behind: the next run restores the queue itself.
  kill(first, SIGKILL);
  finish(first);
  const pid_t after = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("videos")},
                            home.file("after.log"));
  EXPECT_NE(finish(after), 3);
  EXPECT_EQ(text_of(home.file("after.log")).find("already running"), std::string::npos);
  EXPECT_EQ(queue_fetches(), 2u);
}

TEST_F(SingleInstance, CliRunsKeepEachOtherOffTheStore) {
  // A slow stream keeps the first run going while the second starts.
  const demo::DemoVideo& video = catalog.at(0);
  for (std::size_t i = 0; i < video.streams.size(); ++i) {
    demo::StreamOptions options;
    options.seed = video.streams[i].seed;
    options.drip_bytes_per_second = 20000;
    site.add_stream(demo::stream_path(video, i), video.streams[i].size, options);
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(site.port()) + "/watch?v=" + video.id;
  const pid_t first = spawn(ZEPHYRA_CLI, {"--dir", home.file("videos"), address}, home.file("first.log"));
  ASSERT_TRUE(eventually([&] { return stored_queue() == video.id + "\r\n"; }));

  const pid_t second = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("other")}, home.file("second.log"));
  EXPECT_EQ(finish(second), 3);
  EXPECT_EQ(text_of(home.file("second.log")), "Zephyra is already running\n");
  EXPECT_FALSE(std::filesystem::exists(home.file("other")));
  kill(first, SIGINT);
  finish(first);
}

}  // namespace
}  // namespace zephyra::testing

// One program per settings store, as real processes: the window program holds the store; a second
// window program and zephyra-cli are told "Zephyra is already running" and end without reading or
// writing the queue; once the holder is killed, the next start runs. With a runtime folder the
// programs meet there, even on a store whose folder can't be written; programs on other stores
// share the folder without meeting; a runtime folder that can't be trusted leaves the lock beside
// the store.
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
  // Each of `extra` ("NAME=value") replaces or adds a variable of its environment.
  pid_t spawn(const char* program, std::vector<std::string> args, const std::string& log,
              const std::vector<std::string>& extra = {}) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()),
                                    "XDG_CONFIG_HOME=" + config, "HOME=" + home.path(),
                                    "PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    for (const std::string& variable : extra) {
      const std::string name = variable.substr(0, variable.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
      env.push_back(variable);
    }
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

  // Serves the first video's streams slowly, so a run on it lasts while the test goes on.
  std::string slow_video_address() {
    const demo::DemoVideo& video = catalog.at(0);
    for (std::size_t i = 0; i < video.streams.size(); ++i) {
      demo::StreamOptions options;
      options.seed = video.streams[i].seed;
      options.drip_bytes_per_second = 20000;
      site.add_stream(demo::stream_path(video, i), video.streams[i].size, options);
    }
    return "http://127.0.0.1:" + std::to_string(site.port()) + "/watch?v=" + video.id;
  }
  // A zephyra-cli downloading the slow video. It takes the lock before it asks the site anything,
  // so once the site has seen it, it holds the store.
  pid_t start_holding_cli(const std::vector<std::string>& extra) {
    const pid_t pid = spawn(ZEPHYRA_CLI, {"--dir", home.file("videos"), slow_video_address()},
                            home.file("first.log"), extra);
    EXPECT_TRUE(eventually([&] { return !site.requests_for("/watch?v=" + catalog.at(0).id).empty(); }));
    return pid;
  }
  static std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    return names;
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
  const std::string address = slow_video_address();
  const pid_t first = spawn(ZEPHYRA_CLI, {"--dir", home.file("videos"), address}, home.file("first.log"));
  ASSERT_TRUE(eventually([&] { return stored_queue() == video.id + "\r\n"; }));

  const pid_t second = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("other")}, home.file("second.log"));
  EXPECT_EQ(finish(second), 3);
  EXPECT_EQ(text_of(home.file("second.log")), "Zephyra is already running\n");
  EXPECT_FALSE(std::filesystem::exists(home.file("other")));
  kill(first, SIGINT);
  finish(first);
}

// The fault this mends: a config folder that can't be written skipped the lock beside the store,
// and a second program ran on the same store. A plain file as the config folder stops root too.
TEST_F(SingleInstance, CliRunsOnAStoreThatCantBeWrittenMeetInTheRuntimeFolder) {
  TempDir runtime;  // the user's own, mode 0700
  const std::string blocked = home.file("blocked");
  std::ofstream(blocked) << "not a folder";
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path(),
                                        "XDG_CONFIG_HOME=" + blocked};
  const pid_t first = start_holding_cli(env);

  const pid_t second = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("other")},
                             home.file("second.log"), env);
  EXPECT_EQ(finish(second), 3);
  EXPECT_EQ(text_of(home.file("second.log")), "Zephyra is already running\n");
  EXPECT_FALSE(std::filesystem::exists(home.file("other")));
  EXPECT_EQ(files_in(runtime.path()).size(), 1u);
  kill(first, SIGINT);
  finish(first);
  EXPECT_NE(text_of(home.file("first.log")).find("the queue can't be stored"), std::string::npos);
}

TEST_F(SingleInstance, CliRunsOnOtherStoresShareTheRuntimeFolderWithoutMeeting) {
  TempDir runtime;
  const pid_t first = start_holding_cli({"XDG_RUNTIME_DIR=" + runtime.path()});

  // Another store with nothing queued: the run starts, finds nothing to do and says so.
  const pid_t other = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("other")},
                            home.file("other.log"),
                            {"XDG_RUNTIME_DIR=" + runtime.path(),
                             "XDG_CONFIG_HOME=" + home.file("other-config")});
  EXPECT_EQ(finish(other), 2);
  EXPECT_EQ(text_of(home.file("other.log")).find("already running"), std::string::npos);
  EXPECT_EQ(files_in(runtime.path()).size(), 2u);  // one lock per store
  kill(first, SIGINT);
  finish(first);
}

TEST_F(SingleInstance, AnUntrustedRuntimeFolderLeavesTheLockBesideTheStore) {
  TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::all);  // open to everyone
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path()};
  const pid_t first = start_holding_cli(env);

  const pid_t second = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("other")},
                             home.file("second.log"), env);
  EXPECT_EQ(finish(second), 3);
  EXPECT_EQ(text_of(home.file("second.log")), "Zephyra is already running\n");
  EXPECT_TRUE(files_in(runtime.path()).empty());
  EXPECT_TRUE(std::filesystem::exists(config + "/Talvik/Zephyra/zephyra.lock"));
  kill(first, SIGINT);
  finish(first);
}

}  // namespace
}  // namespace zephyra::testing

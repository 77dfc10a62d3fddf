// One program per settings store, as real processes: the window program holds the store; a second
// window program and zephyra-cli are told "Zephyra is already running" and end without reading or
// writing the queue; once the holder is killed, the next start runs. With a runtime folder the
// programs meet there, even on a store whose folder can't be written; programs on other stores
// share the folder without meeting; a runtime folder that can't be trusted leaves the lock beside
// the store. A second window start hands its addresses to the running window over the store's
// socket and ends with 0, with no message box, however many peers sit silent on it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "demo_site/video_pages.h"
#include "platform/local/handover.h"
#include "platform/local/handover_message.h"
#include "platform/local/local_socket.h"
#include "platform/store/registry.h"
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

  // The exit code once the program has ended; nullopt when it still runs after a minute (a
  // message box waiting for a click), and then it is killed.
  std::optional<int> exit_code_soon(pid_t pid) {
    int status = 0;
    const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    std::erase(running, pid);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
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
  // It says so before it reads anything; the running window comes to the front instead of a
  // message box, and the second start ends at once.
  EXPECT_EQ(exit_code_soon(second), 0);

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

// The fault this mends: a lock file that could not be opened (a symbolic link in its place, with
// no runtime folder, so the lock lies beside the store) was taken for no lock, and two programs ran
// on one store without a word. Now no program starts on it, each saying why.
TEST_F(SingleInstance, ALockThatCantBeTakenKeepsEveryProgramOffTheStore) {
  const std::string lock = config + "/Talvik/Zephyra/zephyra.lock";
  const std::string elsewhere = home.file("elsewhere");
  std::ofstream(elsewhere) << "someone else's";
  std::filesystem::create_symlink(elsewhere, lock);
  const std::string told = "zephyra-cli: Zephyra can't lock its settings store: " + lock +
                           ": a symbolic link stands where the lock file should be\n";

  const pid_t first = spawn(ZEPHYRA_CLI, {"--dir", home.file("videos"), slow_video_address()},
                            home.file("first.log"));
  const pid_t second = spawn(ZEPHYRA_CLI, {"--restore", "--dir", home.file("other")}, home.file("second.log"));
  EXPECT_EQ(finish(first), 4);
  EXPECT_EQ(finish(second), 4);
  EXPECT_EQ(text_of(home.file("first.log")), told);
  EXPECT_EQ(text_of(home.file("second.log")), told);

  // The window says so in a message box (it waits there) and reads nothing either.
  const pid_t window = spawn(ZEPHYRA_WINDOW_PROGRAM, {}, home.file("window.log"));
  ASSERT_TRUE(eventually([&] {
    return text_of(home.file("window.log")).find("Zephyra can't lock its settings store: " + lock) !=
           std::string::npos;
  }));
  kill(window, SIGKILL);
  finish(window);
  EXPECT_TRUE(site.requests_for("/watch?v=" + catalog.at(0).id).empty());
  EXPECT_EQ(queue_fetches(), 0u);
  EXPECT_EQ(stored_queue(), std::string(kQueue));
  EXPECT_FALSE(std::filesystem::exists(home.file("videos")));
  EXPECT_FALSE(std::filesystem::exists(home.file("other")));
  EXPECT_EQ(text_of(elsewhere), "someone else's");
  EXPECT_TRUE(std::filesystem::is_symlink(lock));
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

// Addresses from outside, as real processes: a second start hands its addresses to the running
// window over the store's socket and ends with 0 at once; the window queues them as Download
// would.
class Handover : public SingleInstance {
 protected:
  std::string watch_address(std::size_t video) const {
    return "http://127.0.0.1:" + std::to_string(site.port()) + "/watch?v=" + catalog.at(video).id;
  }
  bool queued(std::size_t video) const {
    const auto queue = stored_queue();
    return queue && queue->find(catalog.at(video).id + "\r\n") != std::string::npos;
  }
  // A window program holding the store; its restore asks for the stored id once it listens.
  pid_t start_window(const std::vector<std::string>& env) {
    const pid_t pid = spawn(ZEPHYRA_WINDOW_PROGRAM, {"--log-level", "info"}, home.file("first.log"), env);
    EXPECT_TRUE(eventually([&] { return queue_fetches() == 1; }));
    return pid;
  }
  // A connection to `socket`; none when it can't be made.
  static local_socket::Fd connect_to(const std::filesystem::path& socket) {
    local_socket::Fd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = local_socket::address_of(socket);
    if (!address || ::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
      return local_socket::Fd();
    return peer;
  }
  // What a peer that writes `bytes` itself hears back (empty: the socket closed without a word).
  static std::string raw_exchange(const std::filesystem::path& socket, const std::string& bytes) {
    const local_socket::Fd peer = connect_to(socket);
    if (!peer.valid()) return "no connection";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    local_socket::write_all(peer.get(), bytes, deadline);
    ::shutdown(peer.get(), SHUT_WR);
    std::string answer;
    local_socket::read_to_end(peer.get(), answer, 64, deadline);
    return answer;
  }
  // The socket the programs use with `runtime` as XDG_RUNTIME_DIR, as this process computes it.
  std::filesystem::path socket_for(const std::string& runtime) const {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto socket = handover_socket_file();
    unsetenv("XDG_RUNTIME_DIR");
    return socket.value_or("");
  }
};

TEST_F(Handover, ASecondStartHandsItsAddressesToTheRunningWindowAndEnds) {
  TempDir runtime;
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path()};
  const pid_t first = start_window(env);
  const std::filesystem::path socket = socket_for(runtime.path());
  ASSERT_TRUE(std::filesystem::is_socket(socket));
  EXPECT_EQ(std::filesystem::status(socket).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Connections that never say a word, held open all along, don't keep it waiting.
  std::vector<local_socket::Fd> silent;
  for (int i = 0; i < 4; ++i) {
    silent.push_back(connect_to(socket));
    ASSERT_TRUE(silent.back().valid());
  }
  const pid_t second = spawn(ZEPHYRA_WINDOW_PROGRAM, {watch_address(1), "--", watch_address(2)},
                             home.file("second.log"), env);
  EXPECT_EQ(exit_code_soon(second), 0);
  EXPECT_NE(text_of(home.file("second.log")).find("its window takes over"), std::string::npos);
  // The running window resolves both and stores its queue with them.
  EXPECT_TRUE(eventually([&] { return queued(1) && queued(2); }));
  EXPECT_FALSE(site.requests_for("/watch?v=" + catalog.at(1).id).empty());
  EXPECT_NE(text_of(home.file("first.log")).find("took 2 address(es)"), std::string::npos);
  kill(first, SIGKILL);
  finish(first);
}

TEST_F(Handover, ASecondStartWithoutAddressesOnlyRaisesTheWindowAndBadPeersDontHarmIt) {
  TempDir runtime;
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path()};
  const pid_t first = start_window(env);
  const std::filesystem::path socket = socket_for(runtime.path());
  // Garbage, an oversized message and a cut one are refused; the window runs on.
  const std::string head = std::string(handover::kHeader) + "\n";
  EXPECT_EQ(raw_exchange(socket, "GET / HTTP/1.1\r\n\r\n"), handover::kRefused);
  EXPECT_EQ(raw_exchange(socket, head + std::string(2 * handover::kMaxMessageBytes, 'x')),
            handover::kRefused);
  EXPECT_EQ(raw_exchange(socket, head + watch_address(1)), handover::kRefused);

  // No message box: the second start ends by itself, with 0.
  const pid_t second = spawn(ZEPHYRA_WINDOW_PROGRAM, {}, home.file("second.log"), env);
  EXPECT_EQ(exit_code_soon(second), 0);
  EXPECT_TRUE(eventually([&] {
    return text_of(home.file("first.log")).find("took 0 address(es)") != std::string::npos;
  }));
  EXPECT_FALSE(queued(1));
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // still running
  kill(first, SIGKILL);
  finish(first);
}

TEST_F(Handover, ASocketInARuntimeFolderOpenToOthersIsNeverUsed) {
  TempDir runtime;
  // Someone listening where a trusted runtime folder would hold the socket.
  const std::filesystem::path decoy_file = socket_for(runtime.path());
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::all);
  std::atomic<int> decoy_heard{0};
  auto decoy = HandoverListener::open(decoy_file);
  ASSERT_NE(decoy, nullptr);
  decoy->start([&](std::vector<std::string>) { ++decoy_heard; });

  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path()};
  const pid_t first = start_window(env);
  EXPECT_TRUE(std::filesystem::is_socket(config + "/Talvik/Zephyra/zephyra.sock"));
  const pid_t second = spawn(ZEPHYRA_WINDOW_PROGRAM, {watch_address(3)}, home.file("second.log"), env);
  EXPECT_EQ(exit_code_soon(second), 0);
  EXPECT_TRUE(eventually([&] { return queued(3); }));
  EXPECT_EQ(decoy_heard.load(), 0);
  kill(first, SIGKILL);
  finish(first);
}

// A stray word costs only itself: the addresses are queued and the word is named; only a word
// starting with "-" is an option, and an unknown one still refuses the start.
TEST_F(Handover, AFirstStartQueuesItsAddressesAndNamesStrayWords) {
  const pid_t refused = spawn(ZEPHYRA_WINDOW_PROGRAM, {watch_address(1), "-x"}, home.file("refused.log"));
  EXPECT_EQ(exit_code_soon(refused), 2);
  EXPECT_NE(text_of(home.file("refused.log")).find("unknown option -x\nUsage: zephyra "), std::string::npos);
  EXPECT_FALSE(queued(1));

  const pid_t first = spawn(ZEPHYRA_WINDOW_PROGRAM, {watch_address(1), "kiwi", "--", "-y"}, home.file("first.log"));
  EXPECT_TRUE(eventually([&] { return queued(1); }));
  const std::string said = text_of(home.file("first.log"));
  EXPECT_NE(said.find("zephyra: ignored, not video addresses: kiwi, -y\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("Usage:"), std::string::npos);
  EXPECT_TRUE(site.requests_for("/results?search_query=kiwi").empty());  // never searched for
  kill(first, SIGKILL);
  finish(first);
}

TEST_F(Handover, AWindowStartMeetingTheCliSaysSoAsBefore) {
  // zephyra-cli has no window to hand to: the second start can't hand over, and says so.
  const pid_t cli = start_holding_cli({});
  const pid_t second = spawn(ZEPHYRA_WINDOW_PROGRAM, {watch_address(1)}, home.file("second.log"));
  ASSERT_TRUE(eventually([&] {
    return text_of(home.file("second.log")).find("Zephyra is already running\n") != std::string::npos;
  }));
  EXPECT_EQ(text_of(home.file("second.log")).find("takes over"), std::string::npos);
  kill(second, SIGKILL);  // it waits on its message box
  finish(second);
  kill(cli, SIGINT);
  finish(cli);
}

}  // namespace
}  // namespace zephyra::testing

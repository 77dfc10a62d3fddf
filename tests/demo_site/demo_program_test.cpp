// The zephyra-demo-site program as scripts use it: started, asked for its address, used, stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "demo_program.h"
#include "site_client.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::demo {
namespace {

using testing::get_url;

// The tests take everything after this prefix as the port, so the program's first line has to end
// with the digits: one more character would fail the digit check below and spoil every URL built
// from it.
constexpr std::string_view kListening = "zephyra-demo-site: listening on http://127.0.0.1:";

// The served root is a folder inside the temporary directory. A secret lies beside it, so a
// request can try to get out of the root by its path or through a link.
class DemoProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root + "/downloads");
    zephyra::testing::write_file(root + "/downloads/clip one.txt", "inside the root\n");
    zephyra::testing::write_file(dir.file("secret.txt"), "outside the root\n");
    // The link's own path is inside the root and only its target is outside, so looking at the
    // request path alone can't tell that this file must be refused.
    std::filesystem::create_symlink(dir.file("secret.txt"), root + "/downloads/link.txt");
  }

  zephyra::testing::TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  const std::string root = dir.file("root");
};

TEST_F(DemoProgramTest, ServesTheVideosAndTheRootUntilSigterm) {
  // Port 0 leaves the choice of a free port to the system, so tests running side by side don't
  // collide.
  Program program({"--port", "0", "--root", root});
  ASSERT_TRUE(program.started());
  // Blocks until the program prints a line or closes its output, which makes a sleep or a retry
  // loop needless.
  const auto first = program.line();
  ASSERT_TRUE(first.has_value()) << "ended without saying where it listens";
  ASSERT_TRUE(first->starts_with(kListening)) << *first;
  const std::string port = first->substr(kListening.size());
  ASSERT_FALSE(port.empty());
  EXPECT_EQ(port.find_first_not_of("0123456789"), std::string::npos) << port;
  const std::string base = "http://127.0.0.1:" + port;

  const DemoVideo video = default_catalog().front();
  const auto page = get_url(base + "/watch?v=" + video.id);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, watch_page(video, base));
  const auto stream = get_url(base + stream_path(video, 0));
  EXPECT_EQ(stream.status, 200);
  EXPECT_EQ(stream.body.size(), static_cast<std::size_t>(video.streams[0].size));

  const auto file = get_url(base + "/downloads/clip%20one.txt");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "inside the root\n");
  EXPECT_EQ(file.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(get_url(base + "/downloads/missing.txt").status, 404);
  EXPECT_EQ(get_url(base + "/downloads").status, 404);  // folders are not listed

  // Every way out of the root is refused, sent exactly as written.
  for (const std::string target : {"/../secret.txt", "/downloads/../../secret.txt", "/%2e%2e/secret.txt",
                                   "/downloads/%2E%2E/%2e%2e/secret.txt", "/downloads/link.txt"}) {
    // By default libcurl folds "/../" away before it sends a URL; the first target would then
    // arrive as "/secret.txt" and the refusal would go untested.
    const auto out = get_url(base + target, true);
    EXPECT_EQ(out.result, CURLE_OK) << target;
    EXPECT_EQ(out.status, 403) << target;
    EXPECT_EQ(out.body.find("outside"), std::string::npos) << target;
  }

  program.signal(SIGTERM);
  // Also forgets the process id, so the destructor of Program has nothing left to kill.
  const int status = program.wait();
  // A program that left SIGTERM to its default action would be ended by the signal and fail here;
  // it has to catch it and exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DemoProgramTest, StopsOnSigintToo) {
  Program program({});
  ASSERT_TRUE(program.started());
  const auto first = program.line();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->starts_with(kListening)) << *first;
  const auto home = get_url("http://127.0.0.1:" + first->substr(kListening.size()) + "/");
  EXPECT_EQ(home.status, 200);
  // The fixture did create this file on disk, so the 404 comes from the missing option and not
  // from a missing file.
  EXPECT_EQ(get_url("http://127.0.0.1:" + first->substr(kListening.size()) + "/downloads/clip%20one.txt").status, 404)
      << "no files without --root";
  program.signal(SIGINT);
  const int status = program.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DemoProgramTest, DelayMsHoldsEveryAnswerBeforeItsHeaders) {
  Program program({"--delay-ms", "300"});
  ASSERT_TRUE(program.started());
  const auto first = program.line();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->starts_with(kListening)) << *first;
  const std::string base = "http://127.0.0.1:" + first->substr(kListening.size());
  const DemoVideo video = default_catalog().front();
  // One page, one stream and one unknown path, so the delay is shown to cover the 404 as well.
  for (const std::string& target : {"/watch?v=" + video.id, stream_path(video, 0), std::string("/no/such/page")}) {
    const auto begin = std::chrono::steady_clock::now();
    const auto answer = get_url(base + target);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_NE(answer.status, 0) << target;
    EXPECT_GE(took, std::chrono::milliseconds(300)) << target;  // never sooner than asked
  }
  program.signal(SIGTERM);
  EXPECT_TRUE(WIFEXITED(program.wait()));
}

TEST_F(DemoProgramTest, RefusesBadArgumentsWithoutListening) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "http"}, {"--port", "70000"}, {"--root", dir.file("none")}, {"--colour", "red"},
           {"--delay-ms", "-1"}, {"--delay-ms", "5s"}, {"--delay-ms", "60001"}, {"--delay-ms"}}) {
    Program program(args);
    ASSERT_TRUE(program.started());
    // nullopt means the output ended before a full line, so no address was announced.
    EXPECT_EQ(program.line(), std::nullopt) << args.front();
    const int status = program.wait();
    ASSERT_TRUE(WIFEXITED(status)) << args.front();
    EXPECT_EQ(WEXITSTATUS(status), 2) << args.front();
  }
}

}  // namespace
}  // namespace zephyra::demo

// Ctrl-C and SIGTERM end zephyra-cli in every phase, a resolution waiting on a page that trickles
// included, with exit code 130 and the files on disk intact; and a failure says why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "demo_site/video_pages.h"
#include "support/cli_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

class CliInterrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }

  pid_t spawn(std::vector<std::string> args) {
    const pid_t pid = spawn_program(
        ZEPHYRA_CLI, std::move(args),
        {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()),
         "XDG_CONFIG_HOME=" + home.file("config"), "HOME=" + home.path(), "PATH=/usr/bin:/bin"},
        home.file("out.txt"), O_TRUNC);
    EXPECT_NE(pid, -1);
    return pid;
  }

  std::string output() const { return read_file(home.file("out.txt")); }
  std::string watch(const std::string& id) const { return site.base_url() + "/watch?v=" + id; }

  const std::vector<demo::DemoVideo> catalog = demo::default_catalog();
  demo::DemoSite site;
  TempDir home;
  const std::string videos = home.file("videos");
};

TEST_F(CliInterrupt, ASignalEndsTheRunInEveryPhase) {
  // A watch page sent at 2 bytes a second, and every stream sent slowly.
  demo::StreamOptions drip;
  drip.drip_bytes_per_second = 2;
  site.add_stream("/watch?v=Drip01", 100000, drip);
  const demo::DemoVideo& video = catalog[0];
  const demo::DemoStream& stream =
      *std::find_if(video.streams.begin(), video.streams.end(),
                    [](const demo::DemoStream& s) { return s.quality == "medium"; });
  for (std::size_t i = 0; i < video.streams.size(); ++i) {
    demo::StreamOptions slow;
    slow.seed = video.streams[i].seed;
    slow.drip_bytes_per_second = 20000;
    site.add_stream(demo::stream_path(video, i), video.streams[i].size, slow);
  }

  struct Row {
    std::string phase;
    std::string input;
    int signal;
  } rows[] = {
      {"resolving a trickling page", watch("Drip01"), SIGINT},
      {"resolving a trickling page", watch("Drip01"), SIGTERM},
      {"transferring", watch(video.id), SIGINT},
      {"transferring", watch(video.id), SIGTERM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.phase + ", signal " + std::to_string(row.signal));
    fs::remove_all(videos);
    site.clear_requests();
    const pid_t pid = spawn({"--dir", videos, "--quality", "medium", row.input});
    const bool resolving = row.input == watch("Drip01");
    if (resolving) {
      ASSERT_TRUE(eventually([&] { return !site.requests_for("/watch?v=Drip01").empty(); }));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the page
    } else {
      ASSERT_TRUE(eventually([&] {
        if (!fs::is_directory(videos)) return false;
        for (const auto& entry : fs::directory_iterator(videos))
          // The run goes on meanwhile: a sidecar's temporary file may be renamed under us.
          if (std::error_code gone; entry.path().extension() != ".info" &&
                                    fs::file_size(entry.path(), gone) > 20000 && !gone)
            return true;
        return false;
      }));
    }
    kill(pid, row.signal);
    EXPECT_EQ(exit_code_within(pid, std::chrono::seconds(10)), 130) << output();
    EXPECT_NE(output().find("interrupted"), std::string::npos) << output();
    // A page cut short by the signal is no failure to report.
    EXPECT_EQ(output().find("failed:"), std::string::npos) << output();
    if (resolving) continue;
    // The partial file holds the stream's first bytes, nothing else, and its sidecar is whole.
    int partial_files = 0;
    for (const auto& entry : fs::directory_iterator(videos)) {
      if (entry.path().extension() == ".info") continue;
      ++partial_files;
      const std::string bytes = read_file(entry.path().string());
      EXPECT_LT(static_cast<int64_t>(bytes.size()), stream.size);
      EXPECT_EQ(bytes, demo::stream_bytes(stream.seed, 0, static_cast<int64_t>(bytes.size())));
    }
    EXPECT_EQ(partial_files, 1);
  }
}

// The signal stops every transfer and leaves each stopped item idle, as a starting one is: the
// last line of each item says what the signal left of it instead.
TEST_F(CliInterrupt, EachItemsLastLineSaysWhereTheSignalLeftIt) {
  const std::vector<demo::DemoVideo> pair = {
      {"sLow-One_01", "Slow One", {{"medium", "video/mp4", 2'000'000, 61}}},
      {"sLow-Two_02", "Slow Two", {{"medium", "video/webm", 2'000'000, 62}}},
  };
  demo::add_video_site(site, pair);
  for (const auto& video : pair)
    site.add_stream(demo::stream_path(video, 0), video.streams[0].size,
                    {.seed = video.streams[0].seed, .drip_bytes_per_second = 20000});
  const std::string running = videos + "/Slow One.mp4";
  for (const bool json_lines : {false, true}) {
    SCOPED_TRACE(json_lines ? "--json" : "lines");
    fs::remove_all(videos);
    // One at a time: the second video waits in the queue.
    std::vector<std::string> args = {"--dir", videos, "--max", "1", watch(pair[0].id), watch(pair[1].id)};
    if (json_lines) args.insert(args.begin(), "--json");
    const pid_t pid = spawn(args);
    ASSERT_TRUE(eventually([&] {
      std::error_code gone;
      return fs::exists(running) && fs::file_size(running, gone) > 20000 && !gone;
    }));
    kill(pid, SIGINT);
    ASSERT_EQ(exit_code_within(pid, std::chrono::seconds(10)), 130) << output();
    const std::string kept = std::to_string(fs::file_size(running));

    // Each item's last line, by its name.
    std::map<std::string, std::string> last;
    std::istringstream in(output());
    for (std::string line; std::getline(in, line);) {
      if (json_lines) {
        const auto event = nlohmann::json::parse(line);
        if (event.at("event") == "summary") continue;
        EXPECT_FALSE(event.at("name") == "Slow Two.webm" && event.at("event") == "started") << output();
        last[event.at("name")] = event.at("event").get<std::string>() + " " +
                                 event.at("status").get<std::string>() + " " +
                                 std::to_string(event.at("bytes").get<int64_t>());
      } else {
        for (const std::string name : {"Slow One.mp4", "Slow Two.webm"})
          if (line.size() > name.size() && line.ends_with(" " + name)) last[name] = line;
      }
    }
    if (json_lines) {
      EXPECT_EQ(last["Slow One.mp4"], "interrupted interrupted " + kept) << output();
      EXPECT_EQ(last["Slow Two.webm"], "interrupted queued 0") << output();
    } else {
      EXPECT_NE(last["Slow One.mp4"].find(" of 1.9 MB"), std::string::npos) << output();
      EXPECT_NE(last["Slow One.mp4"].find(" interrupted "), std::string::npos) << output();
      EXPECT_NE(last["Slow Two.webm"].find(" queued "), std::string::npos) << output();
    }
  }
}

TEST_F(CliInterrupt, EveryFailureSaysWhy) {
  site.add_page("/watch?v=Gone01", "<html>gone</html>", 410);
  site.add_page("/watch?v=Nothing01", "<html><body>no video here</body></html>");
  write_file(home.file("plain"), "a file, not a folder");
  struct Row {
    std::string case_name;
    std::vector<std::string> args;
    std::string line;
  } rows[] = {
      {"page status", {"--dir", videos, watch("Gone01")}, "the page answered HTTP 410"},
      {"no video", {"--dir", videos, watch("Nothing01")}, "not a watch page and no video links"},
      {"folder is a file", {"--dir", home.file("plain"), watch(catalog[0].id)}, "the save folder is a file"},
  };
  // A failed resolution is a failed item: exit code 1, as for a failed transfer.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.case_name);
    const pid_t pid = spawn(row.args);
    EXPECT_EQ(exit_code_within(pid, std::chrono::seconds(60)), 1) << output();
    EXPECT_NE(output().find("failed: "), std::string::npos) << output();
    EXPECT_NE(output().find(row.line), std::string::npos) << output();
  }
}

}  // namespace
}  // namespace zephyra::testing

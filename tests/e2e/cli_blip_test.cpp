// zephyra-cli outlasts a blip of the site: the site stops mid-transfer and starts again on the
// same port a few seconds later. The cut is retried, the refused connection the first retry
// meets is retried after the longer pause, and the file ends whole, with the real pauses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "demo_site/video_pages.h"
#include "e2e/cli_program.h"

namespace zephyra::testing {
namespace {

using nlohmann::json;

constexpr int64_t kSize = 600'001;
constexpr uint32_t kSeed = 91;

TEST(CliBlip, ASiteAwayForAFewSecondsIsOutlasted) {
  const demo::DemoVideo video{"bl1p-Site_0", "Blip", {{"medium", "video/mp4", kSize, kSeed}}};
  const std::string stream = demo::stream_path(video, 0);
  demo::DemoSite site;
  demo::add_video_site(site, {video});
  ASSERT_TRUE(site.start());
  site.add_stream(stream, kSize, {.seed = kSeed, .drip_bytes_per_second = 200'000});
  const int port = site.port();
  TempDir home;

  std::atomic<bool> ended{false};
  std::atomic<bool> restarted{false};
  std::thread blip([&] {
    while (site.body_bytes_sent(stream) < 100'000 && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended) return;
    site.stop();
    // Past the first retry's 2 s, short of the second one's 6 s more.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    restarted = site.start(port);
  });
  const CliResult run = run_cli(home, port, {"--json", "--dir", home.file("videos"), site.base_url() + "/watch?v=" + video.id});
  ended = true;
  blip.join();
  ASSERT_TRUE(restarted);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;

  std::vector<std::string> events;
  std::vector<std::pair<int, double>> retries;  // attempt, pause
  std::vector<std::string> reasons;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    const json event = json::parse(line, nullptr, false);
    ASSERT_FALSE(event.is_discarded()) << line;
    const std::string name = event.value("event", "?");
    if (name == "progress") continue;
    events.push_back(name);
    if (name == "retry") retries.emplace_back(event.at("attempt").get<int>(), event.at("pause").get<double>());
    if (name == "failed") reasons.push_back(event.at("reason").get<std::string>());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"queued", "started", "failed", "retry", "started", "failed", "retry",
                                              "started", "complete", "summary"}))
      << run.out;
  EXPECT_EQ(retries, (std::vector<std::pair<int, double>>{{1, 2.0}, {2, 6.0}}));
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[1], "could not reach the server");
  EXPECT_TRUE(read_file(home.file("videos/Blip.mp4")) == demo::stream_bytes(kSeed, 0, kSize));
}

}  // namespace
}  // namespace zephyra::testing

// The run's queue never waits for a tick: with the views' redraw turned off, a run of zephyra-cli
// over a listing only ends if every run's end starts the next queued item and the last one ends
// the run. The site's record of stream answers shows the limit of active downloads holding, the
// transfers following the queue's order, and the first transfer under way while later pages of
// the listing still resolve; the names and the order are those a one-by-one run gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/cli_run.h"
#include "demo_site/video_pages.h"
#include "platform/store/registry_support.h"
#include "support/answers_at_once.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::cli {
namespace {

using zephyra::testing::most_at_once;

using nlohmann::json;
using testing::TempDir;

constexpr int64_t kVideoBytes = 96 * 1024;
constexpr const char* kTransferAgent = "IExplorer";  // the worker's; size probes send none

bool is_transfer(const demo::StreamAnswer& answer) { return answer.whole && answer.agent == kTransferAgent; }

// Titles that repeat: the free names (" (2)", " (3)") follow the order the items are queued in.
std::vector<demo::DemoVideo> clips(int count) {
  std::vector<demo::DemoVideo> videos;
  for (int i = 0; i < count; ++i) {
    const std::string title = i % 2 == 1 ? "Clip" : "Clip " + std::to_string(i + 1);
    videos.push_back({"clip-" + std::to_string(100 + i), title,
                      {{"medium", "video/mp4", kVideoBytes + i, static_cast<uint32_t>(500 + i)}}});
  }
  return videos;
}

// The names a walk one by one gives: the title, then " (2)", " (3)"... for a title taken before.
std::vector<std::string> one_by_one_names(const std::vector<demo::DemoVideo>& videos) {
  std::map<std::string, int> seen;
  std::vector<std::string> names;
  for (const auto& video : videos) {
    const int n = ++seen[video.title];
    names.push_back(video.title + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".mp4");
  }
  return names;
}

std::string read_all(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

std::vector<json> json_lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_NO_THROW(lines.push_back(json::parse(line))) << line;
  }
  return lines;
}

struct QueueRow {
  const char* name;
  int max;
  int videos;
};
void PrintTo(const QueueRow& row, std::ostream* os) { *os << row.name; }

class CliQueue : public ::testing::TestWithParam<QueueRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.ok());
    videos = clips(GetParam().videos);
    demo::add_video_site(site, videos);
    // The last watch page is held until a transfer has ended: a run that resolves the whole
    // listing first would hold it for the gate's full wait.
    site.add_handler("/watch", [this](const std::string& target) {
      const std::string id = target.substr(target.find("v=") + 2);
      for (const auto& video : videos) {
        if (video.id != id) continue;
        if (&video == &videos.back()) gate_opened_by_transfer = transfer_ended_within(std::chrono::seconds(20));
        return demo::PageAnswer{demo::watch_page(video, site.base_url())};
      }
      return demo::PageAnswer{"no such video", 404};
    });
    // The first page comes last, so later ones are resolved before it: the queue keeps the
    // listing's order all the same.
    site.set_delay_for("/watch?v=" + videos.front().id, 150);
    ASSERT_TRUE(site.start());
    setenv("ZEPHYRA_SITE", ("127.0.0.1:" + std::to_string(site.port())).c_str(), 1);
  }
  void TearDown() override { unsetenv("ZEPHYRA_SITE"); }

  bool transfer_ended_within(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      for (const auto& answer : site.stream_answers())
        if (is_transfer(answer)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::vector<demo::StreamAnswer> transfers() const {
    std::vector<demo::StreamAnswer> whole;
    for (const auto& answer : site.stream_answers())
      if (is_transfer(answer)) whole.push_back(answer);
    std::sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.began < b.began; });
    return whole;
  }

  registry_test::TemporaryConfig config;
  TempDir home;
  std::vector<demo::DemoVideo> videos;
  demo::DemoSite site;
  std::atomic<bool> gate_opened_by_transfer{false};
};

TEST_P(CliQueue, EveryRunsEndStartsTheNextAndTheLastEndsTheRun) {
  const QueueRow& row = GetParam();
  Options options;
  options.dir = home.file("videos");
  options.max = row.max;
  options.json = true;
  options.inputs = {"clip"};
  options.redraw_ms = 0;  // nothing but the events of the run wakes its loop
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  const std::atomic<bool> interrupted{false};
  auto ran = std::async(std::launch::async, [&] { return run(options, interrupted, out, false); });
  if (ran.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    // The loop waits for a wake that never comes: nothing can end it from here.
    std::fprintf(stderr, "the run never ended: a run's end did not start the next item\n");
    std::_Exit(1);
  }
  ASSERT_EQ(ran.get(), kExitComplete) << read_all(out);
  const auto lines = json_lines(read_all(out));
  std::fclose(out);

  // The queue's order and names, as a walk one by one gives them.
  std::vector<std::string> queued, completed;
  for (const auto& line : lines) {
    if (line.at("event") == "queued") queued.push_back(line.at("name"));
    if (line.at("event") == "complete") completed.push_back(line.at("name"));
  }
  const std::vector<std::string> expected = one_by_one_names(videos);
  EXPECT_EQ(queued, expected);
  EXPECT_EQ(completed.size(), expected.size());
  for (std::size_t i = 0; i < videos.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    const auto& stream = videos[i].streams[0];
    EXPECT_TRUE(testing::read_file(*options.dir + "/" + expected[i]) ==
                demo::stream_bytes(stream.seed, 0, stream.size));
  }

  EXPECT_TRUE(gate_opened_by_transfer.load()) << "no transfer ended while the listing resolved";
  const auto done = transfers();
  ASSERT_EQ(done.size(), videos.size());
  EXPECT_LE(most_at_once(done), row.max);
  if (row.max == 1) {
    // One after the other, in the queue's order.
    for (std::size_t i = 0; i < done.size(); ++i) {
      EXPECT_EQ(done[i].path, demo::stream_path(videos[i], 0));
      if (i > 0) {
        EXPECT_GT(done[i].began, done[i - 1].finished) << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, CliQueue,
                         ::testing::Values(QueueRow{"one_at_a_time", 1, 8},
                                           QueueRow{"three_at_a_time", 3, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zephyra::cli

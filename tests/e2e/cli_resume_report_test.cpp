// What zephyra-cli reports for a video a cut first run left half on disk: the summary counts the
// bytes this run received, not the whole file, and a resume the server refuses reports the bytes
// kept on disk, in the failed event and in the item's line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "demo_site/video_pages.h"
#include "e2e/cli_program.h"

namespace zephyra::testing {
namespace {

using nlohmann::json;

constexpr int64_t kSize = 600'001;
constexpr int64_t kCut = 250'000;  // what the first run leaves on disk

// The second run as a script and as a pipe see it.
struct SecondRun {
  const char* name;
  demo::StreamOptions stream;  // the stream as the second run finds it
  int exit_code;
  std::string ending;    // the item's last event
  int64_t item_bytes;    // in that event: the file's bytes
  int64_t moved;         // the summary's bytes
  std::string line;      // in the item's last text line
  std::string summary;   // the text summary
};

class CliResumeReport : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, {video});
    ASSERT_TRUE(site.start());
  }

  // The first run: the probe takes a whole answer, the transfer's is cut; no retry mends it.
  void cut_first_run(const TempDir& home) {
    site.add_stream(stream, kSize,
                    {.seed = 77, .cut_after = kCut, .faulty_answers = 1, .whole_answers_first = 1});
    const CliResult cut = run_cli(home, site.port(), {"--retries", "0", "--dir", home.file("videos"), watch()});
    ASSERT_EQ(cut.exit_code, 1) << cut.out << cut.err;
    ASSERT_EQ(read_file(file(home)).size(), static_cast<std::size_t>(kCut));
    ASSERT_TRUE(std::filesystem::exists(home.file("videos/r3sume-Vid_0.info")));
  }

  void expect_second_run(const SecondRun& row);


  std::string watch() const { return site.base_url() + "/watch?v=" + video.id; }
  static std::string file(const TempDir& home) { return home.file("videos/Resume Me.mp4"); }

  const demo::DemoVideo video{"r3sume-Vid_0", "Resume Me", {{"medium", "video/mp4", kSize, 77}}};
  const std::string stream = demo::stream_path(video, 0);
  demo::DemoSite site;
};

// The last line of `text` that holds `part`; empty when none does.
std::string last_line_with(const std::string& text, const std::string& part) {
  std::istringstream in(text);
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) found = line;
  return found;
}

// A first run cut at kCut, then a second one that meets `row.stream`, read as JSON events and as
// the lines a pipe gets.
void CliResumeReport::expect_second_run(const SecondRun& row) {
  {
    SCOPED_TRACE("--json");
    TempDir home;
    cut_first_run(home);
    if (HasFatalFailure()) return;
    site.add_stream(stream, kSize, row.stream);
    const CliResult run =
        run_cli(home, site.port(), {"--json", "--retries", "0", "--dir", home.file("videos"), watch()});
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
    std::vector<json> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_GE(lines.size(), 2u) << run.out;
    const json& ending = lines[lines.size() - 2];
    EXPECT_EQ(ending.at("event"), row.ending) << run.out;
    EXPECT_EQ(ending.at("bytes"), row.item_bytes) << run.out;
    EXPECT_EQ(lines.back().at("event"), "summary");
    EXPECT_EQ(lines.back().at("bytes"), row.moved) << run.out;
    EXPECT_EQ(static_cast<int64_t>(read_file(file(home)).size()), row.item_bytes);
  }
  {
    SCOPED_TRACE("lines");
    TempDir home;
    cut_first_run(home);
    if (HasFatalFailure()) return;
    site.add_stream(stream, kSize, row.stream);
    const CliResult run =
        run_cli(home, site.port(), {"--retries", "0", "--dir", home.file("videos"), watch()});
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
    const std::string last = last_line_with(run.out, "] ");  // the item's state lines
    EXPECT_NE(last.find(row.line), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(row.summary), std::string::npos) << run.out;
  }
}

TEST_F(CliResumeReport, TheSummaryCountsTheBytesThisRunReceived) {
  expect_second_run({"resumed to the end", {.seed = 77}, 0, "complete", kSize, kSize - kCut,
                     "585.9 KB of 585.9 KB", "1 complete, 0 failed, 341.8 KB in "});
}

TEST_F(CliResumeReport, ARefusedResumeReportsTheBytesKeptOnDisk) {
  // The probe's answer comes whole; the resume's one request, ranged, is refused.
  const auto refusing = [](int status) {
    return demo::StreamOptions{.seed = 77, .status = status, .faulty_answers = 1, .whole_answers_first = 1};
  };
  const SecondRun rows[] = {
      {"refused", refusing(403), 1, "failed", kCut, 0, "244.1 KB of 585.9 KB", "0 complete, 1 failed, 0 B in "},
      {"server error", refusing(503), 1, "failed", kCut, 0, "244.1 KB of 585.9 KB",
       "0 complete, 1 failed, 0 B in "},
  };
  for (const SecondRun& row : rows) {
    SCOPED_TRACE(row.name);
    expect_second_run(row);
  }
}

}  // namespace
}  // namespace zephyra::testing

// zephyra-cli as scripts use it, against the local site: retries past a cut connection and a
// server error, a shared rate limit, JSON events parsed back, and listing without downloading.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "demo_site/video_pages.h"
#include "e2e/cli_program.h"

namespace zephyra::testing {
namespace {

using nlohmann::json;

// One object per line, each parsed; a line that is not JSON fails the test.
std::vector<json> json_lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_NO_THROW(lines.push_back(json::parse(line))) << line;
  }
  return lines;
}

std::vector<std::string> events_of(const std::vector<json>& lines) {
  std::vector<std::string> names;
  for (const auto& l : lines) names.push_back(l.value("event", "?"));
  return names;
}

int files_in(const std::string& dir) {
  if (!std::filesystem::exists(dir)) return 0;
  const auto entries = std::filesystem::directory_iterator(dir);
  return static_cast<int>(std::distance(begin(entries), end(entries)));
}

class CliScripting : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }
  std::string watch(const demo::DemoVideo& video) const { return site.base_url() + "/watch?v=" + video.id; }

  // One video, one stream: the one every quality setting chooses.
  const demo::DemoVideo video{"r3try-Vid_0", "Retry Me", {{"medium", "video/mp4", 600'001, 77}}};
  const std::vector<demo::DemoVideo> catalog = {
      video,
      {"rAte-One_01", "Rate One", {{"medium", "video/mp4", 300'007, 78}}},
      {"rAte-Two_02", "Rate Two", {{"medium", "video/webm", 280'003, 79}}},
  };
  demo::DemoSite site;
};

TEST_F(CliScripting, RetriesResumePastPassingFaultsAndLeaveRefusalsAlone) {
  // The resolver's size probe takes the stream's first answer whole; the fault hits the next.
  struct Row {
    const char* name;
    demo::StreamOptions options;
    std::vector<std::string> retries;
    int exit_code;
    std::vector<std::string> events;
    int64_t bytes;        // in the file at the end
    bool ranged;          // a retry went on with a range request
    bool then_500 = false;  // once the first run is cut, the next answer is a 500
  } rows[] = {
      {"cut_once", {.seed = 77, .cut_after = 250'000, .faulty_answers = 1, .whole_answers_first = 1},
       {}, 0, {"queued", "started", "failed", "retry", "started", "complete", "summary"}, 600'001, true},
      {"cut_once_without_retries",
       {.seed = 77, .cut_after = 250'000, .faulty_answers = 1, .whole_answers_first = 1},
       {"--retries", "0"}, 1, {"queued", "started", "failed", "summary"}, 250'000, false},
      {"500_once", {.seed = 77, .status = 500, .faulty_answers = 1, .whole_answers_first = 1},
       {}, 0, {"queued", "started", "failed", "retry", "started", "complete", "summary"}, 600'001, false},
      {"500_once_without_retries", {.seed = 77, .status = 500, .faulty_answers = 1, .whole_answers_first = 1},
       {"--retries", "0"}, 1, {"queued", "started", "failed", "summary"}, -1, false},
      // Cut, then the resuming run meets a 500 before its range request: two retries.
      {"cut_then_500", {.seed = 77, .cut_after = 250'000, .faulty_answers = 1, .whole_answers_first = 1},
       {}, 0, {"queued", "started", "failed", "retry", "started", "failed", "retry", "started", "complete", "summary"},
       600'001, true, true},
      {"refused_is_final", {.seed = 77, .status = 404, .faulty_answers = 5, .whole_answers_first = 1},
       {}, 1, {"queued", "started", "failed", "summary"}, -1, false},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir home;
    const std::string dir = home.file("videos");
    const std::string stream_path = demo::stream_path(video, 0);
    site.add_stream(stream_path, video.streams[0].size, row.options);
    site.clear_requests();
    std::vector<std::string> args = {"--json", "--dir", dir};
    args.insert(args.end(), row.retries.begin(), row.retries.end());
    args.push_back(watch(video));
    // Answers: the probe's, the cut run's, then a 500 for the resuming run's first request. The
    // route changes once the cut run's request came (its answer is chosen by then).
    std::atomic<bool> ended{false};
    std::thread later([&] {
      if (!row.then_500) return;
      while (site.requests_for(stream_path).size() < 2 && !ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      site.add_stream(stream_path, video.streams[0].size, {.seed = 77, .status = 500, .faulty_answers = 1});
    });
    const CliResult run = run_cli(home, site.port(), args);
    ended = true;
    later.join();
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
    const auto lines = json_lines(run.out);
    EXPECT_EQ(events_of(lines), row.events) << run.out;
    for (const auto& line : lines) {
      if (line.at("event") == "summary") continue;
      EXPECT_EQ(line.at("id"), video.id);
      EXPECT_EQ(line.at("total").is_number_integer(), true);
    }
    if (!lines.empty() && lines.size() >= 3 && lines[2].at("event") == "failed") {
      EXPECT_FALSE(lines[2].at("reason").get<std::string>().empty());
    }
    const std::string path = dir + "/Retry Me.mp4";
    if (row.bytes < 0) {
      EXPECT_FALSE(std::filesystem::exists(path));  // no error page in a video file
    } else {
      const std::string bytes = read_file(path);
      EXPECT_EQ(static_cast<int64_t>(bytes.size()), row.bytes);
      EXPECT_TRUE(bytes == demo::stream_bytes(77, 0, static_cast<int64_t>(bytes.size())));
    }
    int ranged = 0;
    for (const auto& r : site.requests_for(stream_path)) ranged += !r.header("Range").empty();
    EXPECT_EQ(ranged > 0, row.ranged);
  }
}

TEST_F(CliScripting, ARateLimitSharedByParallelTransfersKeepsEveryFileExact) {
  TempDir home;
  const std::string dir = home.file("videos");
  const auto run = run_cli(home, site.port(),
                           {"--dir", dir, "--max", "2", "--limit-rate", "500K", "--json", "Rate"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto lines = json_lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().at("event"), "summary");
  EXPECT_EQ(lines.back().at("complete"), 2);
  for (std::size_t v = 1; v < catalog.size(); ++v) {
    SCOPED_TRACE(catalog[v].id);
    const auto& stream = catalog[v].streams[0];
    const std::string ext = v == 1 ? ".mp4" : ".webm";
    EXPECT_TRUE(read_file(dir + "/" + catalog[v].title + ext) == demo::stream_bytes(stream.seed, 0, stream.size));
  }
}

TEST_F(CliScripting, ListPrintsWhatWouldBeQueuedAndDownloadsNothing) {
  TempDir home;
  const std::string dir = home.file("videos");
  // A search page: number, id and title of each video it links.
  const auto listing = run_cli(home, site.port(), {"--dir", dir, "--list", "--json", "Rate"});
  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  const auto found = json_lines(listing.out);
  ASSERT_EQ(found.size(), 2u) << listing.out;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i], (json{{"number", i + 1}, {"id", catalog[i + 1].id}, {"title", catalog[i + 1].title}}));
  }
  // A watch page: the stream the quality setting chooses, its type and size.
  const auto one = run_cli(home, site.port(), {"--dir", dir, "--list", "--json", watch(video)});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(json_lines(one.out), (std::vector<json>{{{"number", 1}, {"id", video.id}, {"title", video.title},
                                                     {"type", "video/mp4"}, {"size", 600'001}}}));
  // As text, the same facts on numbered lines.
  const auto text = run_cli(home, site.port(), {"--dir", dir, "--list", watch(video), "Rate"});
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("  1. " + video.id + "  Retry Me  [video/mp4, 600001 bytes]"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  2. " + catalog[2].id + "  Rate Two\n"), std::string::npos) << text.out;
  // Nothing was downloaded and no queue was stored for a later --restore.
  EXPECT_EQ(files_in(dir), 0);
  for (const auto& v : catalog)
    for (const auto& r : site.requests_for(demo::stream_path(v, 0))) EXPECT_EQ(r.method, "GET");
  const auto restore = run_cli(home, site.port(), {"--dir", dir, "--restore"});
  EXPECT_EQ(restore.exit_code, 2) << restore.out;  // nothing to download
  // A page with no video says so.
  const auto none = run_cli(home, site.port(), {"--dir", dir, "--list", site.base_url() + "/nowhere"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("no video found"), std::string::npos) << none.err;
}

// A watch page that names 100 streams: the first 64 are probed, once per run, and the choice is
// made among them although a larger one comes later; the run says how many it ignored.
TEST_F(CliScripting, AWatchPageOfManyStreamsCostsBoundedProbes) {
  demo::DemoVideo many{"mAny-Streams_1", "Many Streams", {}};
  for (uint32_t i = 0; i < 100; ++i)
    many.streams.push_back({"small", "video/mp4", i < 64 ? 1000 + i * 10 : 50'000 + i, 100 + i});
  demo::add_video_site(site, {many});
  const demo::DemoStream& largest_probed = many.streams[63];
  const std::string note = "36 streams beyond the first 64 ignored";
  TempDir home;
  const std::string dir = home.file("videos");

  const auto listed = run_cli(home, site.port(), {"--list", "--json", "--quality", "large", watch(many)});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  const auto entries = json_lines(listed.out);
  ASSERT_EQ(entries.size(), 1u) << listed.out;
  EXPECT_EQ(entries[0].at("size"), largest_probed.size);
  EXPECT_NE(listed.err.find(note), std::string::npos) << listed.err;

  const auto run = run_cli(home, site.port(), {"--dir", dir, "--quality", "large", watch(many)});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("note: " + watch(many) + ": " + note + "\n"), std::string::npos) << run.out;
  EXPECT_TRUE(read_file(dir + "/Many Streams.mp4") ==
              demo::stream_bytes(largest_probed.seed, 0, largest_probed.size));

  for (std::size_t i = 0; i < many.streams.size(); ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    const std::size_t requests = site.requests_for(demo::stream_path(many, i)).size();
    if (i >= 64) {
      EXPECT_EQ(requests, 0u);
    } else if (i != 63) {
      EXPECT_EQ(requests, 2u);  // a probe by each run
    }
  }
}

// A listing of 1500 videos lists the first 1001, and the run and --list say how many more there
// were; picking among the listed works as ever.
TEST_F(CliScripting, AListingBeyondTheCapSaysHowManyVideosItLeftOut) {
  std::vector<demo::DemoVideo> linked = {video};
  for (int i = 1; i < 1500; ++i) linked.push_back({"mAny-" + std::to_string(i), "Many " + std::to_string(i), {}});
  site.add_page("/many", demo::listing_page(linked));
  const std::string page = site.base_url() + "/many";
  const std::string note = "note: " + page + ": 499 more videos beyond the first 1001 left out\n";
  TempDir home;
  const std::string dir = home.file("videos");

  const auto listed = run_cli(home, site.port(), {"--list", page});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("1001. mAny-1000  Many 1000\n"), std::string::npos) << listed.out.substr(0, 200);
  EXPECT_EQ(listed.out.find("mAny-1001"), std::string::npos);
  EXPECT_EQ(listed.err, note);

  const auto run = run_cli(home, site.port(), {"--dir", dir, "--pick", "1", page});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(note), std::string::npos) << run.out.substr(0, 400);
  EXPECT_NE(run.out.find("1001. Many 1000\n"), std::string::npos);
  EXPECT_TRUE(read_file(dir + "/Retry Me.mp4") == demo::stream_bytes(77, 0, 600'001));
}

}  // namespace
}  // namespace zephyra::testing

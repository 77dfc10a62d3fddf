// zephyra-cli and the download history: a finished video is recorded and never fetched again by
// mistake (typed, or picked from a listing), --force fetches it all the same, --archive reads and
// appends the archive other downloaders keep, and --history lists what was downloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "demo_site/video_pages.h"
#include "e2e/cli_program.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CliHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }
  std::string watch(const demo::DemoVideo& video) const { return site.base_url() + "/watch?v=" + video.id; }
  int watch_requests(const demo::DemoVideo& video) const {
    return static_cast<int>(site.requests_for("/watch?v=" + video.id).size());
  }
  CliResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", videos});
    return run_cli(home, site.port(), std::move(args));
  }

  const demo::DemoVideo harbour{"hIst-Harb_1", "Harbour Lights", {{"medium", "video/webm", 120'011, 31}}};
  const demo::DemoVideo jazz{"hIst-Jazz_2", "Pure Jazz", {{"large", "video/mp4", 90'007, 32}}};
  const std::vector<demo::DemoVideo> catalog = {harbour, jazz};
  demo::DemoSite site;
  TempDir home;
  const std::string videos = home.file("videos");
};

TEST_F(CliHistory, ADownloadedVideoIsSkippedTypedOrPickedUntilForced) {
  const CliResult first = cli({watch(harbour)});
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  const std::string path = videos + "/Harbour Lights.webm";
  ASSERT_TRUE(fs::exists(path));

  // The file moved away: the history still knows the video, and no page is asked for.
  fs::remove(path);
  site.clear_requests();
  const CliResult typed = cli({watch(harbour)});
  EXPECT_EQ(typed.exit_code, 0) << typed.out << typed.err;
  EXPECT_NE(typed.out.find("skipped: Harbour Lights: already downloaded (" + path + ")\n"), std::string::npos)
      << typed.out;
  EXPECT_EQ(typed.out.find("nothing to download"), std::string::npos) << typed.out;
  EXPECT_EQ(watch_requests(harbour), 0);
  EXPECT_FALSE(fs::exists(path));

  // From a listing: the downloaded one is left out, the other is fetched.
  const CliResult listed = cli({"anything"});
  EXPECT_EQ(listed.exit_code, 0) << listed.out << listed.err;
  EXPECT_NE(listed.out.find("skipped: Harbour Lights: already downloaded (" + path + ")\n"), std::string::npos)
      << listed.out;
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(videos + "/Pure Jazz.mp4"));

  const CliResult forced = cli({"--force", watch(harbour)});
  EXPECT_EQ(forced.exit_code, 0) << forced.out << forced.err;
  EXPECT_EQ(forced.out.find("skipped"), std::string::npos) << forced.out;
  EXPECT_TRUE(fs::exists(path));

  // Newest first, each field as recorded; the forced download is a second entry.
  const CliResult listing = run_cli(home, site.port(), {"--history", "--json"});
  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  std::vector<json> rows;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) rows.push_back(json::parse(line));
  ASSERT_EQ(rows.size(), 3u) << listing.out;
  EXPECT_EQ(rows[0]["id"], harbour.id);
  EXPECT_EQ(rows[0]["path"], path);
  EXPECT_EQ(rows[0]["size"], 120'011);
  EXPECT_EQ(rows[0]["type"], "video/webm");
  EXPECT_EQ(rows[0]["quality"], "medium");
  EXPECT_EQ(rows[0]["title"], "Harbour Lights");
  EXPECT_GE(rows[0]["time"].get<int64_t>(), rows[1]["time"].get<int64_t>());
  EXPECT_EQ(rows[1]["id"], jazz.id);
  EXPECT_EQ(rows[1]["quality"], "large");
  EXPECT_EQ(rows[2]["id"], harbour.id);

  // A keyword filters by title.
  const CliResult filtered = run_cli(home, site.port(), {"--history", "jazz"});
  EXPECT_EQ(filtered.exit_code, 0);
  EXPECT_NE(filtered.out.find("\t" + jazz.id + "\tPure Jazz\t90007\t" + videos + "/Pure Jazz.mp4\n"),
            std::string::npos)
      << filtered.out;
  EXPECT_EQ(filtered.out.find(harbour.id), std::string::npos) << filtered.out;
}

TEST_F(CliHistory, AnArchiveWrittenByTheCliIsReadBackAndOneFromOutsideIsHonoured) {
  // A fresh settings folder and save folder each run: only the archive remembers (a file
  // still in the save folder would be found complete by its sidecar).
  const std::string archive = home.file("archive.txt");
  std::string saved;
  int runs = 0;
  const auto run_fresh = [&](std::vector<std::string> args) {
    TempDir fresh;
    saved = home.file("videos" + std::to_string(++runs));
    args.insert(args.begin(), {"--dir", saved, "--archive", archive});
    return run_cli(fresh, site.port(), args);
  };
  const CliResult first = run_fresh({watch(harbour)});
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_EQ(read_file(archive), "youtube " + harbour.id + "\n");  // made on the first append

  site.clear_requests();
  const CliResult second = run_fresh({watch(harbour)});
  EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("skipped: " + harbour.id + ": already downloaded (listed in " + archive + ")"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(watch_requests(harbour), 0);

  // Written by another program: other sites' lines, odd lines and no final line break are kept
  // byte for byte; its ids of our site count.
  const std::string outside = "vimeo 12345\r\n# a comment\n\nYouTube  " + jazz.id + " \nyoutube other_id";
  {
    std::ofstream(archive, std::ios::trunc | std::ios::binary) << outside;
  }
  const CliResult third = run_fresh({"anything"});
  EXPECT_EQ(third.exit_code, 0) << third.out << third.err;
  EXPECT_NE(third.out.find("skipped: Pure Jazz: already downloaded"), std::string::npos) << third.out;
  EXPECT_FALSE(fs::exists(saved + "/Pure Jazz.mp4"));
  EXPECT_EQ(read_file(archive), outside + "\nyoutube " + harbour.id + "\n");

  const CliResult forced = run_fresh({"--force", watch(jazz)});
  EXPECT_EQ(forced.exit_code, 0) << forced.out << forced.err;
  EXPECT_TRUE(fs::exists(saved + "/Pure Jazz.mp4"));
  EXPECT_EQ(read_file(archive), outside + "\nyoutube " + harbour.id + "\n") << "listed once";
}

TEST_F(CliHistory, BadArchivesAndOptionsGiveAClearOutcome) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* said;
  } rows[] = {
      {"archive_is_a_folder", {"--archive", home.path(), "x"}, 2, "can't be read"},
      {"archive_without_file", {"--archive"}, 2, "--archive needs a value"},
      {"history_with_restore", {"--history", "--restore"}, 2, "--history lists the history only"},
      {"history_of_a_fresh_store", {"--history", "anything"}, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CliResult run = run_cli(home, site.port(), row.args);
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
    EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
    if (row.exit_code == 0) {
      EXPECT_EQ(run.out, "");
    }
  }
}

}  // namespace
}  // namespace zephyra::testing

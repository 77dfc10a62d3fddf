// zephyra-cli on addresses of other sites: a direct link downloads exact and is "already
// downloaded" the next time, resumes with a range after a kill, an answer that is no video is
// refused with why, and a page's videos are listed and picked; a word still searches the site.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "cli_program.h"
#include "demo_site/video_pages.h"
#include "support/cli_process.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

// Runs the command-line program as a child process against two local servers: `site`, which it is
// told to search, and `other`, which it can reach only through a full address. media() puts a
// stream on `other` and returns the address a test hands to cli(); saved(), the files' bytes and
// the servers' request logs then show what the run did. Runs within one test share `home`, so
// settings, queue and save folder carry over from run to run, which the repeat and resume checks
// depend on. Each test gets a fresh fixture.
class CliOtherSite : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
    ASSERT_TRUE(other.start());
  }

  CliResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", videos});
    return run_cli(home, site.port(), std::move(args));
  }

  // `type` overwrites whatever content type `options` carries. The resume test calls this again
  // for a route already served, to change its pace.
  std::string media(const std::string& route, int64_t size, const std::string& type,
                    demo::StreamOptions options = {}) {
    options.content_type = type;
    other.add_stream(route, size, options);
    return other.base_url() + route;
  }

  // The files of the save folder but sidecars, by name.
  std::vector<std::string> saved() const {
    std::vector<std::string> names;
    // directory_iterator throws on a missing folder, and a run that saved nothing may not have
    // created one.
    if (!fs::exists(videos)) return names;
    for (const auto& entry : fs::directory_iterator(videos))
      if (entry.path().extension() != ".info") names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  const std::vector<demo::DemoVideo> catalog = demo::default_catalog();
  demo::DemoSite site;   // the video site
  demo::DemoSite other;  // any other site
  TempDir home;
  // Must stay declared after `home`: members are initialized in declaration order, and this one
  // calls home.file().
  const std::string videos = home.file("videos");
};

TEST_F(CliOtherSite, ADirectLinkDownloadsExactAndIsAlreadyDownloadedTheNextTime) {
  // The first route is percent-encoded and must be saved under its decoded name; the second is
  // served without a video type and must still be accepted. Different seeds keep one file's bytes
  // from passing for the other's.
  const struct Row {
    const char* route;
    const char* type;
    const char* file;
    uint32_t seed;
  } rows[] = {
      {"/clips/Harbour%20Lights.mp4", "video/mp4", "Harbour Lights.mp4", 11},
      {"/files/talk.mp4", "application/octet-stream", "talk.mp4", 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.route);
    demo::StreamOptions options;
    options.seed = row.seed;
    const std::string address = media(row.route, 300000, row.type, options);
    const CliResult first = cli({address});
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_TRUE(read_file(videos + "/" + row.file) == demo::stream_bytes(row.seed, 0, 300000));

    // Empties the log so that the check below covers the second run alone: it may not send even a
    // probe for the file.
    other.clear_requests();
    const CliResult second = cli({address});
    EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
    // The message names the item without its extension, "Harbour Lights" for "Harbour Lights.mp4",
    // then gives the full path of the file.
    EXPECT_NE(second.out.find("skipped: " + std::string(row.file).substr(0, std::string(row.file).rfind('.')) +
                              ": already downloaded (" + videos + "/" + row.file + ")"),
              std::string::npos)
        << second.out;
    EXPECT_TRUE(other.requests_for(row.route).empty());
  }
  EXPECT_EQ(saved(), (std::vector<std::string>{"Harbour Lights.mp4", "talk.mp4"}));
}

TEST_F(CliOtherSite, AnAnswerThatIsNoVideoIsRefusedWithWhy) {
  other.add_page("/readme.txt", "just words", 200, "text/plain");
  other.add_page("/gone.mp4", "<h1>gone</h1>", 404);
  const struct Row {
    const char* route;
    const char* reason;
  } rows[] = {
      {"/readme.txt", "not a video: text/plain"},
      {"/gone.mp4", "HTTP 404"},
  };
  // Each address is tried both ways because the reason comes out differently: a download reports
  // it on standard output after "failed: ", a listing on standard error.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.route);
    const std::string address = other.base_url() + row.route;
    const CliResult result = cli({address});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("failed: " + address + ": " + row.reason), std::string::npos) << result.out;
    const CliResult listed = cli({"--list", address});
    EXPECT_EQ(listed.exit_code, 1);
    EXPECT_NE(listed.err.find(address + ": " + row.reason), std::string::npos) << listed.err;
  }
  EXPECT_TRUE(saved().empty());
}

TEST_F(CliOtherSite, AKilledDownloadResumesWithARangeOfTheSameVersion) {
  demo::StreamOptions slow;
  slow.seed = 21;
  slow.etag = "\"v1\"";
  // At this pace the 400000 bytes take about four seconds, so a kill soon after the first 50000
  // lands well inside the transfer.
  slow.drip_bytes_per_second = 100000;
  const int64_t size = 400000;
  const std::string address = media("/v/long.webm", size, "video/webm", slow);
  const std::string file = videos + "/long.webm";
  // The same settings folder that run_cli passes, so the later --restore finds the queue this run
  // stored. run_cli itself can't be used here, as it returns only once the program has ended.
  const std::vector<std::string> env = {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()),
                                        "XDG_CONFIG_HOME=" + home.file("config"), "HOME=" + home.path(),
                                        "PATH=/usr/bin:/bin"};
  const pid_t first = spawn_program(ZEPHYRA_CLI, {"--dir", videos, "--connections", "1", address}, env,
                                    home.file("first.txt"), O_TRUNC);
  ASSERT_NE(first, -1);
  ASSERT_TRUE(eventually([&] {
    // With an error code, a failed file_size doesn't throw but returns the largest unsigned value,
    // which the cast turns into -1, so the wait goes on.
    std::error_code none;
    return fs::exists(file) && static_cast<int64_t>(fs::file_size(file, none)) > 50000;
  }));
  kill(first, SIGKILL);
  // 137 shows that the signal ended the run, not that it finished first.
  EXPECT_EQ(exit_code_within(first, std::chrono::seconds(30)), 128 + SIGKILL);

  // Only the pace changes. Seed and ETag stay, so the server still offers the version the partial
  // file came from.
  demo::StreamOptions quick = slow;
  quick.drip_bytes_per_second = 0;
  media("/v/long.webm", size, "video/webm", quick);
  other.clear_requests();
  // The stored queue brings it back by its address.
  const CliResult second = cli({"--restore"});
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_TRUE(read_file(file) == demo::stream_bytes(21, 0, size));
  // Exact bytes alone would also pass after a full second download; one request carrying both the
  // range and the old ETag proves the resume.
  bool ranged = false;
  for (const auto& request : other.requests_for("/v/long.webm"))
    ranged = ranged || (!request.header("Range").empty() && request.header("If-Range") == "\"v1\"");
  EXPECT_TRUE(ranged);
  EXPECT_EQ(saved(), std::vector<std::string>{"long.webm"});
}

TEST_F(CliOtherSite, APagesVideosAreListedAndThePickedOnesDownloaded) {
  demo::StreamOptions options;
  options.seed = 31;
  const std::string a = media("/media/a.mp4", 120000, "video/mp4", options);
  options.seed = 32;
  const std::string b = media("/media/b.webm", 130000, "video/webm", options);
  options.seed = 33;
  const std::string c = media("/media/c.mp4", 140000, "video/mp4", options);
  // a.mp4 is named twice, by the meta tag and by a video tag, yet is listed once with the tag's
  // title. The relative "media/b.webm" resolves against /show to /media/b.webm, and the plain link
  // takes its text as title.
  other.add_page("/show", "<html><head><title>A show</title>"
                          "<meta property=\"og:video\" content=\"" + a + "\"></head><body>"
                          "<video src=\"/media/a.mp4\" title=\"Opening\"></video>"
                          "<video title=\"Middle\"><source src=\"media/b.webm\"></video>"
                          "<a href=\"/media/c.mp4\">The end</a></body></html>");
  const std::string page = other.base_url() + "/show";

  const CliResult listed = cli({"--list", page});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("  1. " + a + "  Opening"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("  2. " + b + "  Middle"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("  3. " + c + "  The end"), std::string::npos) << listed.out;
  EXPECT_TRUE(saved().empty());

  const CliResult picked = cli({"--pick", "2-3", page});
  ASSERT_EQ(picked.exit_code, 0) << picked.out << picked.err;
  EXPECT_EQ(saved(), (std::vector<std::string>{"Middle.webm", "The end.mp4"}));
  EXPECT_TRUE(read_file(videos + "/Middle.webm") == demo::stream_bytes(32, 0, 130000));
  EXPECT_TRUE(read_file(videos + "/The end.mp4") == demo::stream_bytes(33, 0, 140000));
  // The log was not cleared in this test, so neither the listing nor the pick of 2 and 3 requested
  // the unpicked video.
  EXPECT_TRUE(other.requests_for("/media/a.mp4").empty());

  // Picked again, the history holds them.
  const CliResult again = cli({"--pick", "3", page});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_NE(again.out.find("skipped: The end: already downloaded"), std::string::npos) << again.out;
}

// Only a word is searched for: an address of another site is asked, never sent as a search.
TEST_F(CliOtherSite, AKeywordSearchesTheSiteAndAnotherSitesAddressIsAsked) {
  const std::string clip = media("/v/clip.mp4", 1000, "video/mp4");
  const struct Row {
    std::string input;
    bool searched;  // the site got the search
    bool asked;     // the other site got the address
  } rows[] = {
      {"anything", true, false},
      {"127.0.0.1/v/clip.mp4", true, false},  // no scheme: words
      {clip, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    site.clear_requests();
    other.clear_requests();
    const CliResult listed = cli({"--list", row.input});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    bool searched = false;
    for (const auto& request : site.requests())
      searched = searched || request.target.rfind("/results?search_query=", 0) == 0;
    EXPECT_EQ(searched, row.searched);
    EXPECT_EQ(!other.requests_for("/v/clip.mp4").empty(), row.asked);
  }
}

}  // namespace
}  // namespace zephyra::testing

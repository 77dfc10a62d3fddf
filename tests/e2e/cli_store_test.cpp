// zephyra-cli on a settings store that can't be written: it says so once on standard error, with
// the reason, and downloads every file all the same. A store that works says nothing. The lock
// lies in the user's runtime folder; without one it lies beside the store, and a store folder
// where it can't be made keeps the run from starting, with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "demo_site/video_pages.h"
#include "e2e/cli_program.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotice = "zephyra-cli: the queue can't be stored: ";
constexpr std::string_view kNoticeEnd = "; downloads go on but won't be restored\n";

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct StoreCase {
  const char* name;
  void (*spoil)(const fs::path& config);  // what makes the store unwritable; null for none
  const char* reason;                     // a piece of the reason told; null when nothing is told
};

// Named in test output by its row's name.
void PrintTo(const StoreCase& row, std::ostream* out) { *out << row.name; }

class CliStore : public ::testing::TestWithParam<StoreCase> {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }
  void TearDown() override {
    // A read-only folder must be opened again before the temporary folder can be removed.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(home.path(), ignored))
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
  }

  const std::vector<demo::DemoVideo> catalog = {
      {"sTore-One_1", "Store One", {{"medium", "video/mp4", 200'003, 91}}},
      {"sTore-Two_2", "Store Two", {{"medium", "video/webm", 150'011, 92}}},
      {"sTore-Thr_3", "Store Three", {{"medium", "video/mp4", 120'007, 93}}},
  };
  // As a person would: root writes through a read-only folder.
  CliResult run(const std::vector<std::string>& args, std::vector<std::string> env) {
    give_to_the_user(home.path());
    return run_cli(home, site.port(), args, {std::move(env), true});
  }

  demo::DemoSite site;
  TempDir home;
};

TEST_P(CliStore, SaysOnceThatTheQueueCantBeStoredAndDownloadsAll) {
  const StoreCase& row = GetParam();
  const fs::path config = home.file("config");
  if (row.spoil) row.spoil(config);
  const std::string runtime = home.file("runtime");
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);

  const std::string videos = home.file("videos");
  const CliResult run =
      this->run({"--dir", videos, "--max", "3", "anything"}, {"XDG_RUNTIME_DIR=" + runtime});

  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  if (row.reason) {
    EXPECT_EQ(count_of(run.err, kNotice), 1u) << run.err;  // three saves failed, one word
    const auto line = run.err.find(kNotice);
    ASSERT_NE(line, std::string::npos);
    const std::string told = run.err.substr(line, run.err.find('\n', line) + 1 - line);
    EXPECT_TRUE(told.ends_with(kNoticeEnd)) << told;
    EXPECT_NE(told.find(row.reason), std::string::npos) << told;
  } else {
    EXPECT_EQ(run.err.find("can't be stored"), std::string::npos) << run.err;
  }
  // A store that can't be opened or written is no damaged store: nothing is set aside.
  EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
  for (const auto& video : catalog) {
    SCOPED_TRACE(video.id);
    const auto& stream = video.streams.front();
    const std::string file = videos + "/" + video.title + "." +
                             (stream.type == "video/webm" ? "webm" : "mp4");
    EXPECT_EQ(read_file(file), demo::stream_bytes(stream.seed, 0, stream.size));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, CliStore,
    ::testing::Values(
        StoreCase{"writable", nullptr, nullptr},
        // The configuration folder is a plain file: no folder can be made under it.
        StoreCase{"config_is_a_plain_file",
                  [](const fs::path& config) { std::ofstream(config) << "not a folder"; },
                  "Not a directory"},
        // Something else sits where the database should be.
        StoreCase{"database_is_a_folder",
                  [](const fs::path& config) {
                    fs::create_directories(config / "Talvik" / "Zephyra" / "registry.sqlite3");
                  },
                  "registry.sqlite3: unable to open database file"},
        StoreCase{"read_only_config_folder",
                  [](const fs::path& config) {
                    fs::create_directories(config);
                    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec);
                  },
                  "Permission denied"}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The fault this mends: with no runtime folder and no lock beside the store, the run went on
// unlocked, and a second one could run on the same store. Now it refuses, with exit code 4.
TEST_F(CliStore, WithoutARuntimeFolderAStoreFolderThatCantHoldTheLockKeepsTheRunFromStarting) {
  const struct Row {
    const char* name;
    void (*spoil)(const fs::path& config);
    const char* reason;
  } rows[] = {
      {"config_is_a_plain_file", [](const fs::path& config) { std::ofstream(config) << "not a folder"; },
       "Not a directory"},
      {"read_only_config_folder",
       [](const fs::path& config) {
         fs::create_directories(config);
         fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec);
       },
       "Permission denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path config = home.file("config");
    std::error_code ignored;
    fs::permissions(config, fs::perms::owner_all, ignored);
    fs::remove_all(config);
    row.spoil(config);
    site.clear_requests();

    const std::string videos = home.file("videos");
    const CliResult refused = run({"--dir", videos, "anything"}, {});
    EXPECT_EQ(refused.exit_code, 4) << refused.out << refused.err;
    // The store's folder can't be made: the lock has nowhere to be.
    EXPECT_EQ(refused.err, "zephyra-cli: Zephyra can't lock its settings store: " +
                               (config / "Talvik" / "Zephyra").string() + ": " + row.reason + "\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(site.requests_for("/results?search_query=anything").empty());
    EXPECT_FALSE(fs::exists(videos));
  }
}

}  // namespace
}  // namespace zephyra::testing

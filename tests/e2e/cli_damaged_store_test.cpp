// zephyra-cli on a settings store SQLite can't read as a database: a run sets it aside under a
// dated name with its bytes kept, says so once with that name, and goes on with a fresh store; a
// reader that doesn't own the store (--history) tells why it can't read it and exits 1. A store
// that is only read-only is still read: its history lists, and its videos are skipped as already
// downloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_site/video_pages.h"
#include "e2e/cli_program.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class CliDamagedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::add_video_site(site, catalog);
    ASSERT_TRUE(site.start());
  }
  std::string watch(const demo::DemoVideo& video) const { return site.base_url() + "/watch?v=" + video.id; }
  static fs::path store_of(const TempDir& home) {
    return fs::path(home.file("config")) / "Talvik" / "Zephyra" / "registry.sqlite3";
  }
  // The stores set aside in the store's folder (their logs, which go with them, left out).
  static std::vector<fs::path> set_aside_in(const TempDir& home) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(store_of(home).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("registry.sqlite3.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
        found.push_back(entry.path());
    }
    return found;
  }

  const demo::DemoVideo harbour{"dAmg-Harb_1", "Harbour Lights", {{"medium", "video/webm", 120'011, 41}}};
  const demo::DemoVideo jazz{"dAmg-Jazz_2", "Pure Jazz", {{"large", "video/mp4", 90'007, 42}}};
  const std::vector<demo::DemoVideo> catalog = {harbour, jazz};
  demo::DemoSite site;
};

struct Damage {
  const char* name;
  void (*spoil)(const fs::path& store);
  const char* reason;  // what SQLite calls it
};

TEST_F(CliDamagedStore, IsSetAsideWithItsBytesKeptAndAFreshStoreIsUsed) {
  const Damage rows[] = {
      {"overwritten with garbage",
       [](const fs::path& store) {
         std::string garbage;
         uint32_t state = 7;
         for (int i = 0; i < 64 * 1024; ++i) {
           state = state * 1103515245u + 12345u;
           garbage.push_back(static_cast<char>(state >> 24));
         }
         std::ofstream(store, std::ios::binary | std::ios::trunc) << garbage;
       },
       "file is not a database"},
      // Its header still counts the pages that are gone.
      {"truncated mid-page",
       [](const fs::path& store) { fs::resize_file(store, fs::file_size(store) / 2 + 1000); },
       "database disk image is malformed"},
      {"not a database",
       [](const fs::path& store) { std::ofstream(store, std::ios::trunc) << "[Settings]\nmaxdls=3\n"; },
       "file is not a database"},
  };
  for (const Damage& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir home;
    const std::string videos = home.file("videos");
    const fs::path store = store_of(home);
    const CliResult first = run_cli(home, site.port(), {"--dir", videos, watch(harbour)});
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    ASSERT_GT(fs::file_size(store), 4u * 4096) << "a store of a few pages";
    row.spoil(store);
    const std::string damaged = read_file(store.string());

    // A reader beside a possible owner says why and leaves the file where it is.
    const CliResult reader = run_cli(home, site.port(), {"--history"});
    EXPECT_EQ(reader.exit_code, 1);
    EXPECT_EQ(reader.err, "zephyra-cli: the history can't be read: " + store.string() + ": " + row.reason + "\n");
    EXPECT_EQ(reader.out, "");
    EXPECT_TRUE(set_aside_in(home).empty());
    EXPECT_EQ(read_file(store.string()), damaged);

    const CliResult run = run_cli(home, site.port(), {"--dir", videos, watch(jazz)});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<fs::path> kept = set_aside_in(home);
    ASSERT_EQ(kept.size(), 1u);
    const std::string name = kept[0].filename().string();
    // registry.sqlite3.damaged-YYYYMMDD-HHMMSS
    EXPECT_EQ(name.size(), std::string("registry.sqlite3.damaged-").size() + 15) << name;
    EXPECT_EQ(name[name.size() - 7], '-') << name;
    EXPECT_EQ(read_file(kept[0].string()), damaged);
    EXPECT_EQ(count_of(run.err, "the settings store was damaged"), 1u) << run.err;
    EXPECT_NE(run.err.find("zephyra-cli: the settings store was damaged (" + std::string(row.reason) +
                           "); it is kept as " + kept[0].string() + " and a fresh one is used\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("can't be stored"), std::string::npos) << run.err;  // the fresh store works
    EXPECT_EQ(read_file(videos + "/Pure Jazz.mp4"), demo::stream_bytes(42, 0, 90'007));

    // The fresh store holds what this run did, and the next run finds nothing to set aside.
    const CliResult listed = run_cli(home, site.port(), {"--history"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("\t" + jazz.id + "\tPure Jazz\t"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find(harbour.id), std::string::npos) << listed.out;
    const CliResult again = run_cli(home, site.port(), {"--dir", videos, watch(jazz)});
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("skipped: Pure Jazz: already downloaded"), std::string::npos) << again.out;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(set_aside_in(home).size(), 1u);
  }
}

// The fault this mends: a store that could only be read was read as nothing, so the history was
// empty and a video downloaded before was fetched again. The lock file beside it can only be read
// too: the run takes it all the same.
TEST_F(CliDamagedStore, AReadOnlyStoreStillListsItsHistoryAndKnowsWhatWasDownloaded) {
  TempDir home;
  const std::string videos = home.file("videos");
  const fs::path store = store_of(home);
  give_to_the_user(home.path());
  const CliSetting as_the_user{{}, true};
  const CliResult first = run_cli(home, site.port(), {"--dir", videos, watch(harbour)}, as_the_user);
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  const fs::path folder = store.parent_path();
  const fs::perms read_only = fs::perms::owner_read | fs::perms::owner_exec;
  for (const auto& entry : fs::directory_iterator(folder)) fs::permissions(entry.path(), fs::perms::owner_read);
  fs::permissions(folder, read_only);
  fs::permissions(folder.parent_path(), read_only);
  site.clear_requests();

  const CliResult listed = run_cli(home, site.port(), {"--history"}, as_the_user);
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("\t" + harbour.id + "\tHarbour Lights\t120011\t" + videos + "/Harbour Lights.webm\n"),
            std::string::npos)
      << listed.out << listed.err;

  const CliResult typed = run_cli(home, site.port(), {"--dir", videos, watch(harbour)}, as_the_user);
  EXPECT_EQ(typed.exit_code, 0) << typed.out << typed.err;
  EXPECT_NE(typed.out.find("skipped: Harbour Lights: already downloaded (" + videos + "/Harbour Lights.webm)\n"),
            std::string::npos)
      << typed.out << typed.err;
  EXPECT_TRUE(site.requests_for("/watch?v=" + harbour.id).empty());
  EXPECT_TRUE(set_aside_in(home).empty());

  fs::permissions(folder.parent_path(), fs::perms::owner_all);
  fs::permissions(folder, fs::perms::owner_all);
}

}  // namespace
}  // namespace zephyra::testing

// A damaged settings store, as real SQLite files on disk: the owner of the store sets it aside once
// however many threads meet it at once, each of them going on with the fresh store; a reader that
// doesn't own it never moves it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/history.h"
#include "platform/store/registry.h"
#include "platform/store/registry_support.h"
#include "platform/store/store_connections.h"
#include "platform/store/store_damage.h"
#include "support/file_bytes.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using registry_test::kSettingsKey;
using registry_test::TemporaryConfig;

constexpr std::string_view kNotADatabase = "[Settings]\nmaxdls=3\n";

// A store with one value, its log folded in, then overwritten with text.
void make_damaged_store(const TemporaryConfig& config) {
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key && key->write_string("old", "value"));
  key.reset();
  store_connections::close_idle();
  std::ofstream(config.database(), std::ios::trunc) << kNotADatabase;
}

std::vector<fs::path> set_aside_in(const TemporaryConfig& config) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(config.database().parent_path()))
    if (entry.path().filename().string().starts_with("registry.sqlite3.damaged-")) found.push_back(entry.path());
  return found;
}

// Everything the store's owner was told.
struct Told {
  std::mutex mutex;
  std::vector<store_damage::SetAside> set_aside;  // mutex
  store_damage::Watch watch = store_damage::watch([this](const store_damage::SetAside& event) {
    std::lock_guard lock(mutex);
    set_aside.push_back(event);
  });
};

struct Owner {
  Owner() { store_damage::allow_setting_aside(true); }
  ~Owner() { store_damage::allow_setting_aside(false); }
};

// The fault this mends: every open of a damaged store failed for the program's whole life.
TEST(StoreDamageTest, ThreadsMeetingADamagedStoreAtOnceSetItAsideOnceAndGoOnWithAFreshOne) {
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  make_damaged_store(config);
  const Owner owner;
  Told told;

  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<int> written(kThreads, 0);
  std::vector<std::string> reasons(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        // Keys and the history open their connections the same way, concurrently.
        auto key = RegistryKey::open(kSettingsKey, &reasons[i]);
        const bool recorded =
            i % 2 == 0 || history::record({"id" + std::to_string(i), "t", "video/mp4", "", 1, "/p", 1}, &reasons[i]);
        written[i] = key && key->write_integer("thread" + std::to_string(i), i) && recorded;
      });
  }
  for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(written[i]) << i << ": " << reasons[i];

  const auto kept = set_aside_in(config);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing::read_file(kept[0].string()), kNotADatabase);
  ASSERT_EQ(told.set_aside.size(), 1u);
  EXPECT_EQ(told.set_aside[0].file, config.database().string());
  EXPECT_EQ(told.set_aside[0].kept_as, kept[0].string());
  EXPECT_EQ(told.set_aside[0].reason, "file is not a database");

  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->value_exists("old"));  // a fresh store
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(key->read_integer("thread" + std::to_string(i)), i);
  EXPECT_EQ(history::list().size(), static_cast<std::size_t>(kThreads / 2));

  // A watch begun later hears of it too, once.
  int late = 0;
  const auto later = store_damage::watch([&](const store_damage::SetAside&) { ++late; });
  EXPECT_EQ(late, 1);
}

// A connection still on the damaged file once it is set aside knows it only by its name: folding
// a log through it took the fresh store's log into the kept file and emptied it (seen as lost
// values and "database disk image is malformed" when threads met the damage at once).
TEST(StoreDamageTest, AConnectionLeftOnTheSetAsideFileLeavesTheFreshStoreAlone) {
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  make_damaged_store(config);
  const Owner owner;

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(config.database().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  const int failed = sqlite3_exec(raw, "SELECT 1 FROM sqlite_master", nullptr, nullptr, nullptr);
  ASSERT_TRUE(store_damage::noticed(raw, failed));

  {
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->write_integer("fresh", 7));
  }  // its connection is kept open, the value still in the fresh store's log
  store_connections::give_back(raw);

  const auto kept = set_aside_in(config);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(testing::read_file(kept[0].string()) == kNotADatabase) << "the kept file was written";
  store_connections::close_idle();
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->read_integer("fresh"), 7);
}

TEST(StoreDamageTest, AReaderThatDoesntOwnTheStoreSaysWhyAndLeavesItWhereItIs) {
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  make_damaged_store(config);
  Told told;

  std::string why;
  EXPECT_FALSE(RegistryKey::open(kSettingsKey, &why));
  EXPECT_EQ(why, config.database().string() + ": file is not a database");
  why.clear();
  EXPECT_FALSE(history::read("", history::Search::automatic, &why));
  EXPECT_EQ(why, config.database().string() + ": file is not a database");
  EXPECT_TRUE(set_aside_in(config).empty());
  EXPECT_EQ(testing::read_file(config.database().string()), kNotADatabase);
  EXPECT_TRUE(told.set_aside.empty());

  // Its owner, once it runs, sets it aside.
  const Owner owner;
  EXPECT_TRUE(RegistryKey::open(kSettingsKey, &why)) << why;
  EXPECT_EQ(set_aside_in(config).size(), 1u);
}

}  // namespace
}  // namespace zephyra

// Connections kept between keys: a kept one must never stand for a store that is no longer the
// file under its name, never carry a transaction into its next key, and the log must be folded
// into the database file when a program ends.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/store/history.h"
#include "platform/store/history_support.h"
#include "platform/store/registry.h"
#include "platform/store/store_connections.h"
#include "platform/store/registry_support.h"
#include "platform/store/stored_column.h"

extern char** environ;

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using registry_test::kSettingsKey;
using registry_test::TemporaryConfig;

// The value as a connection of its own reads it from the file, past any kept connection.
std::optional<std::string> read_from_file(const fs::path& database, const char* name) {
  return registry_test::stored_column(database, "data", name);
}

void remove_store(const fs::path& database) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(database.string() + suffix);
}

TEST(StoreConnectionsTest, AStoreReplacedUnderItsNameIsOpenedAnew) {
  const struct Row {
    const char* name;
    std::function<void(const fs::path& database)> replace;
    std::optional<std::string> found;  // what a new key reads of "Value" afterwards
  } rows[] = {
      {"deleted", remove_store, std::nullopt},
      {"another database moved over it",
       [](const fs::path& database) {
         // A copy of the store, changed and then put in its place, as a restore from a backup.
         const fs::path copy = database.string() + ".copy";
         sqlite3* raw = nullptr;
         ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
         const std::string vacuum = "VACUUM INTO '" + copy.string() + "'";
         EXPECT_EQ(sqlite3_exec(raw, vacuum.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(raw);
         ASSERT_EQ(sqlite3_open(copy.c_str(), &raw), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(raw, "UPDATE registry_values SET data = 'theirs' WHERE name = 'Value'",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(raw);
         remove_store(database);
         fs::rename(copy, database);
       },
       "theirs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TemporaryConfig config;
    ASSERT_TRUE(config.ok());
    {
      auto key = RegistryKey::open(kSettingsKey);
      ASSERT_TRUE(key && key->write_string("Value", "ours"));
    }  // its connection is kept
    row.replace(config.database());
    setenv("XDG_CONFIG_HOME", config.folder().c_str(), 1);
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->read_string("Value"), row.found);
    ASSERT_TRUE(key->write_string("Written", "after"));
    key.reset();
    EXPECT_EQ(read_from_file(config.database(), "Written"), "after");
  }
}

TEST(StoreConnectionsTest, AConnectionLetGoInsideATransactionHoldsNoLock) {
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  ASSERT_TRUE(RegistryKey::open(kSettingsKey).has_value());
  {
    auto db = open_store_database();
    ASSERT_TRUE(db);
    ASSERT_EQ(sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }  // let go with its write lock
  for (int i = 0; i < 3; ++i) {
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(key->write_integer("Number", i)) << key->last_error();
  }
  EXPECT_EQ(read_from_file(config.database(), "Number"), "2");
}

// Bytes of the store's write-ahead log on disk; 0 when there is none.
std::uintmax_t log_size(const fs::path& database) {
  std::error_code error;
  const auto size = fs::file_size(database.string() + "-wal", error);
  return error ? 0 : size;
}

// An idle connection of another program's to the store, which takes its part of the log at its
// first statement; none when `open` is false.
std::unique_ptr<sqlite3, decltype(&sqlite3_close)> other_connection(const fs::path& database,
                                                                    bool open) {
  sqlite3* raw = nullptr;
  if (open && sqlite3_open(database.c_str(), &raw) == SQLITE_OK)
    sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  return {raw, sqlite3_close};
}

TEST(StoreConnectionsTest, AProgramThatEndsLeavesEverythingInTheDatabaseFile) {
  for (const bool other_open : {false, true}) {
    SCOPED_TRACE(other_open ? "another program has the store open" : "alone");
    TemporaryConfig config;
    ASSERT_TRUE(config.ok());
    {
      auto key = RegistryKey::open(kSettingsKey);
      ASSERT_TRUE(key && key->write_integer("Go", 1));  // the writer starts at once
    }
    // The writer's connection is then the store's only one of this program.
    store_connections::close_idle();
    const auto other = other_connection(config.database(), other_open);
    std::string program = ZEPHYRA_REGISTRY_WRITER, writer = "7", rounds = "3";
    char* argv[] = {program.data(), writer.data(), rounds.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(log_size(config.database()), 0u);
    EXPECT_EQ(read_from_file(config.database(), "Ready7"), "1");
  }
}

// A thousand rows leave a log of a few megabytes while they are written; the store's close folds
// it into the database file and empties it, also while another program has the store open (its
// connection idle), where SQLite's own last close would not run.
TEST(StoreConnectionsTest, TheLogIsEmptiedAtCloseAndStaysBoundedMeanwhile) {
  for (const bool other_open : {false, true}) {
    SCOPED_TRACE(other_open ? "another connection open" : "alone");
    TemporaryConfig config;
    ASSERT_TRUE(config.ok());
    ASSERT_TRUE(history::record(history_test::numbered_entry(0)));
    const auto other = other_connection(config.database(), other_open);
    ASSERT_EQ(other != nullptr, other_open);
    std::uintmax_t largest = 0;
    for (uint32_t n = 1; n <= 1000; ++n) {
      ASSERT_TRUE(history::record(history_test::numbered_entry(n)));
      largest = std::max(largest, log_size(config.database()));
    }
    EXPECT_LE(largest, std::uintmax_t{2} << 20);
    store_connections::close_idle();
    EXPECT_EQ(log_size(config.database()), 0u);
    EXPECT_EQ(history::list().size(), 1001u);
    store_connections::close_idle();
  }
}

}  // namespace
}  // namespace zephyra

// Connections kept between keys: a kept one must never stand for a store that is no longer the
// file under its name, never carry a transaction into its next key, and the log must be folded
// into the database file when a program ends.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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

TEST(StoreConnectionsTest, AProgramThatEndsLeavesEverythingInTheDatabaseFile) {
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  {
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key && key->write_integer("Go", 1));  // the writer starts at once
  }
  // The writer's connection is then the store's only one: its last close folds the log.
  store_connections::close_idle();
  std::string program = ZEPHYRA_REGISTRY_WRITER, writer = "7", rounds = "3";
  char* argv[] = {program.data(), writer.data(), rounds.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(config.database().string() + "-wal"));
  EXPECT_EQ(read_from_file(config.database(), "Ready7"), "1");
}

}  // namespace
}  // namespace zephyra

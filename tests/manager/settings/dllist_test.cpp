// The saved download list: its text, its way back through the store, and the start-up reading that puts
// the list before the settings.
#include <gtest/gtest.h>

#include "settings_fixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "manager/settings_store.h"
#include "platform/store/registry_support.h"

namespace zephyra {
namespace {

using Ids = std::vector<std::string>;

// A table holding the ids in order; titles differ so no two items share a file.
void fill(DownloadTable& table, const Ids& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string n = std::to_string(i);
    // The index goes into the URL and the title, while the id is taken as given, so a list may
    // hold the same id twice or an empty one. A failed assertion here leaves this helper alone:
    // the calling test is marked failed but runs on.
    ASSERT_EQ(table.add_download("http://site/v" + n, "/v", "title" + n, "mp4", ids[i], 0),
              AddResult::added);
  }
}

// The line end closes an id rather than separating two, which keeps an empty list ("") apart from
// a list with one empty id ("\r\n"). With separators both would give the same text.
TEST(DllistFormat, EachIdEndsWithCrLf) {
  struct Row {
    Ids ids;
    std::string text;
  } rows[] = {
      {{}, ""},
      {{"abc"}, "abc\r\n"},
      {{"abc", "Xy-_9"}, "abc\r\nXy-_9\r\n"},
      {{""}, "\r\n"},
      {{"a", "", "c", ""}, "a\r\n\r\nc\r\n\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.ids));
    DownloadTable table;
    fill(table, row.ids);
    EXPECT_EQ(format_dllist(table), row.text);
  }
}

TEST(DllistFormat, FollowsTheTableAfterARemoval) {
  DownloadTable table;
  fill(table, {"a", "b", "c"});
  ASSERT_TRUE(table.remove(1));
  EXPECT_EQ(format_dllist(table), "a\r\nc\r\n");
  // The first removal took "b" at index 1. This one takes "a", which moves "c" down to index 0 for
  // the next.
  ASSERT_TRUE(table.remove(0));
  ASSERT_TRUE(table.remove(0));
  EXPECT_EQ(format_dllist(table), "");
}

using DllistStoreTest = SettingsStoreTest;

// The rows share one store, so each save must also overwrite the row before it: the last, empty
// list has to replace the "\r\n" left by {""}. Empty ids at the end of a list must come back too,
// not be trimmed.
TEST_F(DllistStoreTest, SavedListComesBackAtTheNextStart) {
  const Ids lists[] = {{"dQw4w9WgXcQ", "", "a-b_C", "", ""}, {"one"}, {""}, {}};
  for (const Ids& ids : lists) {
    SCOPED_TRACE(testing::PrintToString(ids));
    DownloadTable table;
    fill(table, ids);
    EXPECT_TRUE(save_download_list(table));
    EXPECT_EQ(key().read_string("dllist"), format_dllist(table));

    const RestoreRead read = read_restore_list_and_settings(settings_);
    EXPECT_EQ(read.ids, ids);
    EXPECT_TRUE(read.settings_loaded);
  }
}

TEST_F(DllistStoreTest, MissingListRestoresNothingAndStillLoads) {
  // 8 differs from the 5 that the setting has when nothing is read, so finding it later proves the
  // load ran.
  ASSERT_TRUE(key().write_integer("maxdls", 8));
  const RestoreRead read = read_restore_list_and_settings(settings_);
  EXPECT_TRUE(read.ids.empty());
  EXPECT_TRUE(read.settings_loaded);
  EXPECT_EQ(settings_.number(Setting::maxdls), 8);
  EXPECT_FALSE(key().value_exists("dllist"));  // reading never writes the list
}

// The list is read first, and a value of the wrong type there stops the whole reading. The stored
// numbers differ from the defaults (2 against 0, 8 against 5), so even a partial load would show.
TEST_F(DllistStoreTest, ListOfTheWrongTypeEndsTheReadingBeforeTheSettings) {
  {
    RegistryKey k = key();
    ASSERT_TRUE(k.write_integer("dllist", 3));
    ASSERT_TRUE(k.write_integer("qualitytosave", 2));
    ASSERT_TRUE(k.write_integer("maxdls", 8));
    ASSERT_TRUE(k.write_string("dirtosave", "/stored"));
  }
  const RestoreRead read = read_restore_list_and_settings(settings_);
  EXPECT_TRUE(read.ids.empty());
  EXPECT_FALSE(read.settings_loaded);
  // Not a single setting was read.
  EXPECT_EQ(settings_.qualitytosave(), 0);
  EXPECT_EQ(settings_.number(Setting::maxdls), 5);
  EXPECT_EQ(settings_.dirtosave(), default_download_dir());
  EXPECT_FALSE(settings_.flag(Setting::renametoor));
}

TEST_F(DllistStoreTest, SettingOfTheWrongTypeKeepsTheListThatWasRead) {
  {
    RegistryKey k = key();
    ASSERT_TRUE(k.write_string("dllist", "a\r\nb\r\n"));
    // This setting is otherwise a number; as text it has the wrong type and stops the load
    // partway, after the list.
    ASSERT_TRUE(k.write_string("renametoor", "1"));
  }
  // The store holds no quality, so reading it gives 0. Starting from 1 makes that 0 visible as the
  // work of the reading and not a value left from the start.
  settings_.set(Setting::qualitytosave, 1);
  const RestoreRead read = read_restore_list_and_settings(settings_);
  EXPECT_EQ(read.ids, (Ids{"a", "b"}));
  EXPECT_FALSE(read.settings_loaded);
  EXPECT_EQ(settings_.qualitytosave(), 0);        // read before the wrong value
  EXPECT_FALSE(settings_.flag(Setting::renametoor));  // the wrong value itself: untouched
}

TEST_F(DllistStoreTest, SavingReplacesTheWholePreviousList) {
  DownloadTable table;
  fill(table, {"first", "second", "third"});
  ASSERT_TRUE(save_download_list(table));
  ASSERT_TRUE(table.remove(0));
  // After "first" is gone the table is "second", "third", so index 1 is "third" and "second"
  // stays.
  ASSERT_TRUE(table.remove(1));
  EXPECT_TRUE(save_download_list(table));
  EXPECT_EQ(key().read_string("dllist"), "second\r\n");
  // A list stored as a number is replaced by text, as every writer replaces any type.
  ASSERT_TRUE(key().write_integer("dllist", 1));
  EXPECT_TRUE(save_download_list(table));
  EXPECT_EQ(key().read_string("dllist"), "second\r\n");
}

// A save that stores nothing says why, naming the folder or file it could not use; the list
// stored before stays whole. Each row spoils the store in a way that stops root too.
TEST_F(DllistStoreTest, AListThatCantBeStoredSaysWhy) {
  namespace fs = std::filesystem;
  // Kept because the loop points XDG_CONFIG_HOME at a subfolder for each row; the last part of the
  // test needs the way back.
  const fs::path base = config_.folder();
  const auto database = [](const fs::path& config) {
    return config / "Talvik" / "Zephyra" / "registry.sqlite3";
  };
  const struct Row {
    const char* name;
    const char* folder;
    void (*spoil)(const fs::path& config);
    std::string reason;  // after the folder's path
  } rows[] = {
      {"the config folder is a plain file", "plain",
       [](const fs::path& config) { std::ofstream(config) << "x"; },
       "/Talvik/Zephyra: Not a directory"},
      {"a folder where the database should be", "folder",
       [](const fs::path& config) {
         fs::create_directories(config / "Talvik" / "Zephyra" / "registry.sqlite3");
       },
       "/Talvik/Zephyra/registry.sqlite3: unable to open database file"},
      {"a database that refuses the queue", "refusing",
       [](const fs::path& config) {
         // The value must exist beforehand: the trigger below fires on UPDATE, so a first insert
         // would pass it. The open also creates the database file that sqlite3_open then finds,
         // since the variable already points at this row's folder.
         auto key = RegistryKey::open(kSettingsKey);
         ASSERT_TRUE(key && key->write_string("dllist", "old\r\n"));
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open((config / "Talvik" / "Zephyra" / "registry.sqlite3").c_str(), &db),
                   SQLITE_OK);
         // RAISE(ABORT) undoes the statement and hands its message to the caller as the error
         // text, which is what the row's reason expects. The trigger is part of the database's
         // schema, so it also holds for the connection the save uses, after this one is closed.
         EXPECT_EQ(sqlite3_exec(db,
                                "CREATE TRIGGER refuse_queue BEFORE UPDATE ON registry_values "
                                "BEGIN SELECT RAISE(ABORT, 'no room for the queue'); END;",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       },
       "/Talvik/Zephyra/registry.sqlite3: no room for the queue"},
  };
  DownloadTable table;
  fill(table, {"a", "b"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path config = base / row.folder;
    // Set before the spoiling, because the refusing row opens its key through this variable.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    row.spoil(config);
    const QueueSave save = save_download_list(table);
    EXPECT_FALSE(save);
    EXPECT_TRUE(save.reason.starts_with(config.string() + row.reason)) << save.reason;
    // True for the refusing row alone: the first row has no folder to hold a database, and the
    // second has a directory at that path. Opening a key in those two would fail.
    if (fs::is_regular_file(database(config))) {
      EXPECT_EQ(key().read_string("dllist"), "old\r\n");  // the stored list is untouched
    }
  }
  // The variable belongs to the whole process. With the usable folder back, the same table must
  // save and give an empty reason, so an earlier failure leaves nothing behind.
  setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  const QueueSave save = save_download_list(table);
  EXPECT_TRUE(save.stored);
  EXPECT_EQ(save.reason, "");
}

}  // namespace
}  // namespace zephyra

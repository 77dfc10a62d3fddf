// Loading the settings key into the model: defaults, stored values, the stop at a value of the
// wrong type, and a key that can't be opened.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "settings_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "manager/settings_store.h"
#include "platform/store/registry_support.h"

namespace zephyra {
namespace {

// The names in the order a load must read them.
constexpr const char* kLoadOrder[] = {"qualitytosave", "infoforeachfile", "execafterdl",
                                      "renametoor",    "dllistB",         "maxdls",
                                      "maxdls1page",   "dirtosave",       "retries",
                                      "notify",        "connections"};

const char* const kStoredDir = "/stored/videos";

class SettingsLoadTest : public SettingsStoreTest {
 protected:
  // Stores every setting with a value unlike its default and unlike the start state of
  // start_elsewhere(); the value at `wrong_type` (if any) with the other registry type.
  static void store_all(std::optional<std::size_t> wrong_type = std::nullopt) {
    const int32_t numbers[] = {2, 1, 1, 0, 0, 7, 3, 0, 6, 0, 4};  // dirtosave's 0 unused
    RegistryKey k = key();
    for (std::size_t i = 0; i < std::size(kLoadOrder); ++i) {
      const bool is_text = i == 7;
      const bool flip = wrong_type == i;
      bool written = false;
      if (is_text != flip)
        written = k.write_string(kLoadOrder[i], is_text ? kStoredDir : "9");
      else
        written = k.write_integer(kLoadOrder[i], is_text ? 9 : numbers[i]);
      ASSERT_TRUE(written) << kLoadOrder[i];
    }
  }

  // Values that differ from both the defaults and store_all().
  void start_elsewhere() {
    settings_.set(Setting::qualitytosave, 1);
    settings_.set(Setting::maxdls, 50);
    settings_.set(Setting::maxdls1page, 60);
    for (int n = 1; n <= 4; ++n) settings_.set(kFlags[n - 1], n >= 3);
    settings_.set(Setting::dirtosave, "/before");
    settings_.set(Setting::retries, 8);
    settings_.set(Setting::notify, 1);
    settings_.set(Setting::connections, 2);
  }

  static constexpr Setting kFlags[] = {Setting::infoforeachfile, Setting::execafterdl,
                                       Setting::renametoor, Setting::dllistB};
  bool flag(int n) const { return settings_.flag(kFlags[n - 1]); }
};

TEST_F(SettingsLoadTest, FirstStartCreatesAnEmptyKeyAndShowsTheDefaults) {
  ASSERT_FALSE(registry_test::key_exists(kSettingsKey));
  // A value of a neighbouring key must not be mistaken for a setting.
  ASSERT_TRUE(RegistryKey::open("\\SOFTWARE\\Talvik\\Zephyra")->write_integer("maxdls", 99));

  // Before the first load the boxes are clear, as the dialog lays them out.
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(flag(n)) << n;

  const SettingsLoad load = load_settings(settings_);
  EXPECT_TRUE(load.complete);
  EXPECT_EQ(load.read, kSettingTable.size());

  EXPECT_TRUE(registry_test::key_exists(kSettingsKey));
  RegistryKey k = key();
  for (const char* name : kLoadOrder) EXPECT_FALSE(k.value_exists(name)) << name;
  EXPECT_FALSE(k.value_exists("dllist"));

  EXPECT_EQ(settings_.qualitytosave(), 0);  // "large"
  EXPECT_EQ(settings_.number(Setting::maxdls), 5);
  EXPECT_EQ(settings_.number(Setting::maxdls1page), 10);
  EXPECT_EQ(settings_.dirtosave(), default_download_dir());
  EXPECT_EQ(settings_.number(Setting::retries), 3);
  EXPECT_TRUE(settings_.flag(Setting::notify));
  EXPECT_EQ(settings_.number(Setting::connections), 0);
  EXPECT_FALSE(flag(1));
  EXPECT_FALSE(flag(2));
  EXPECT_TRUE(flag(3));
  EXPECT_TRUE(flag(4));
}

TEST_F(SettingsLoadTest, ObserversHearOfRealChangesAndOfEveryLoad) {
  std::vector<Setting> changes;
  std::vector<SettingsLoad> loads;
  SettingsModel::Observation watch = settings_.observe(
      [&changes](Setting changed) { changes.push_back(changed); },
      [&loads](const SettingsLoad& load) { loads.push_back(load); });

  // A set to the value held is no change.
  EXPECT_FALSE(settings_.set(Setting::maxdls, 5));
  EXPECT_TRUE(settings_.set(Setting::maxdls, 6));
  EXPECT_FALSE(settings_.set(Setting::execafterdl, 0));
  EXPECT_TRUE(settings_.set(Setting::execafterdl, 7));  // a flag holds 1 for any non-zero
  EXPECT_FALSE(settings_.set(Setting::execafterdl, 1));
  EXPECT_EQ(settings_.number(Setting::execafterdl), 1);
  // A text for a number, or a number for the folder, is refused.
  EXPECT_FALSE(settings_.set(Setting::maxdls, "7"));
  EXPECT_FALSE(settings_.set(Setting::dirtosave, 7));
  EXPECT_EQ(changes, (std::vector<Setting>{Setting::maxdls, Setting::execafterdl}));

  // A load of defaults changes maxdls (back to 5), renametoor and dllistB (set by default), and
  // execafterdl (clear by default); every load is told, changed or not.
  changes.clear();
  ASSERT_TRUE(load_settings(settings_).complete);
  EXPECT_EQ(changes, (std::vector<Setting>{Setting::execafterdl, Setting::renametoor,
                                           Setting::dllistB, Setting::maxdls}));
  changes.clear();
  ASSERT_TRUE(load_settings(settings_).complete);
  EXPECT_TRUE(changes.empty());
  ASSERT_EQ(loads.size(), 2u);

  // An observation that ended hears nothing more.
  watch = {};
  settings_.set(Setting::maxdls, 9);
  EXPECT_TRUE(changes.empty());
}

TEST_F(SettingsLoadTest, StoredValuesReachEveryHomeAndTheRefresh) {
  start_elsewhere();
  store_all();

  EXPECT_TRUE(load_settings(settings_).complete);

  EXPECT_EQ(settings_.qualitytosave(), 2);
  EXPECT_TRUE(flag(1));
  EXPECT_TRUE(flag(2));
  EXPECT_FALSE(flag(3));
  EXPECT_FALSE(flag(4));
  EXPECT_EQ(settings_.number(Setting::maxdls), 7);
  EXPECT_EQ(settings_.number(Setting::maxdls1page), 3);
  EXPECT_EQ(settings_.dirtosave(), kStoredDir);
  EXPECT_EQ(key().read_string("dirtosave"), kStoredDir);
  EXPECT_EQ(settings_.number(Setting::retries), 6);
  EXPECT_FALSE(settings_.flag(Setting::notify));
  EXPECT_EQ(settings_.number(Setting::connections), 4);
}

TEST_F(SettingsLoadTest, WrongTypeStopsTheLoadAtThatValue) {
  for (std::size_t wrong = 0; wrong < std::size(kLoadOrder); ++wrong) {
    SCOPED_TRACE(kLoadOrder[wrong]);
    start_elsewhere();
    store_all(wrong);

    const SettingsLoad load = load_settings(settings_);
    EXPECT_FALSE(load.complete);
    EXPECT_EQ(load.read, wrong);

    // Values before the wrong one are applied; it and every later one keep what they had.
    const auto applied = [wrong](std::size_t position) { return position < wrong; };
    EXPECT_EQ(settings_.qualitytosave(), applied(0) ? 2 : 1);
    EXPECT_EQ(flag(1), applied(1));
    EXPECT_EQ(flag(2), applied(2));
    EXPECT_EQ(flag(3), !applied(3));
    EXPECT_EQ(flag(4), !applied(4));
    EXPECT_EQ(settings_.number(Setting::maxdls), applied(5) ? 7 : 50);
    EXPECT_EQ(settings_.number(Setting::maxdls1page), applied(6) ? 3 : 60);
    EXPECT_EQ(settings_.dirtosave(), applied(7) ? kStoredDir : "/before");
    EXPECT_EQ(settings_.number(Setting::retries), applied(8) ? 6 : 8);
    EXPECT_EQ(settings_.flag(Setting::notify), !applied(9));
    EXPECT_EQ(settings_.number(Setting::connections), applied(10) ? 4 : 2);
    // The load wrote nothing: the wrong value is still there with its type.
    const auto type = key().value_type(kLoadOrder[wrong]);
    EXPECT_EQ(type, wrong == 7 ? RegistryType::kInteger : RegistryType::kString);
  }
}

TEST_F(SettingsLoadTest, StoredQualityStaysAsItIsAndTheRadioShowsTheNearestItem) {
  struct Row {
    int32_t stored;
    int radio;
  } rows[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000, 2}, {std::numeric_limits<int32_t>::max(), 2},
      {-1, -1}, {-7, -1}, {std::numeric_limits<int32_t>::min(), -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    ASSERT_TRUE(key().write_integer("qualitytosave", row.stored));
    EXPECT_TRUE(load_settings(settings_).complete);
    EXPECT_EQ(settings_.qualitytosave(), row.stored);
    EXPECT_EQ(quality_radio_index(settings_.qualitytosave()), row.radio);
  }
}

TEST_F(SettingsLoadTest, AnyNonZeroFlagIsSet) {
  struct Row {
    int32_t stored;
    bool set;
  } rows[] = {{0, false}, {1, true}, {2, true}, {-1, true}, {std::numeric_limits<int32_t>::min(), true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    for (const char* name : {"infoforeachfile", "execafterdl", "renametoor", "dllistB"})
      ASSERT_TRUE(key().write_integer(name, row.stored));
    for (int n = 1; n <= 4; ++n) settings_.set(kFlags[n - 1], !row.set);
    EXPECT_TRUE(load_settings(settings_).complete);
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(flag(n), row.set) << "box " << n;
      EXPECT_EQ(settings_.number(kFlags[n - 1]), row.set ? 1 : 0) << "box " << n;
    }
  }
}

TEST_F(SettingsLoadTest, NegativeAndZeroLimitsAreKeptAndShown) {
  RegistryKey k = key();
  ASSERT_TRUE(k.write_integer("maxdls", 0));
  ASSERT_TRUE(k.write_integer("maxdls1page", -12));
  EXPECT_TRUE(load_settings(settings_).complete);
  EXPECT_EQ(settings_.number(Setting::maxdls), 0);
  EXPECT_EQ(settings_.number(Setting::maxdls1page), -12);
}

TEST_F(SettingsLoadTest, KeyThatCannotBeOpenedLeavesHomesAndStillRefreshes) {
  settings_.set(Setting::qualitytosave, 2);
  settings_.set(Setting::maxdls, 9);
  settings_.set(Setting::maxdls1page, 4);
  settings_.set(Setting::infoforeachfile, 1);
  settings_.set(Setting::dirtosave, "/somewhere");
  // A plain file where the configuration folder should be: nothing under it can be created.
  const std::filesystem::path blocker = config_.folder() / "not-a-folder";
  std::ofstream(blocker) << "x";
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);

  // Complete with nothing read: the views refresh from the values as they are.
  const SettingsLoad load = load_settings(settings_);
  EXPECT_TRUE(load.complete);
  EXPECT_EQ(load.read, 0u);
  EXPECT_EQ(settings_.qualitytosave(), 2);
  EXPECT_TRUE(flag(1));
  EXPECT_FALSE(flag(3));
  EXPECT_EQ(settings_.number(Setting::maxdls), 9);
  EXPECT_EQ(settings_.number(Setting::maxdls1page), 4);
  EXPECT_EQ(settings_.dirtosave(), "/somewhere");

  const Confirmed ok = press_ok({1, "3", "8"});
  EXPECT_FALSE(ok.all_written);
  EXPECT_TRUE(ok.load.complete);
  save_to_changed(settings_, "/typed");
  EXPECT_EQ(settings_.dirtosave(), "/typed");  // the variable follows even when the write fails
  EXPECT_FALSE(write_internet_settings());
  DownloadTable table;
  EXPECT_FALSE(save_download_list(table));

  const RestoreRead read = read_restore_list_and_settings(settings_);
  EXPECT_TRUE(read.ids.empty());
  EXPECT_TRUE(read.settings_loaded);

  setenv("XDG_CONFIG_HOME", config_.folder().c_str(), 1);
  EXPECT_FALSE(registry_test::key_exists(kSettingsKey));
}

// Puts HOME back as it was when the test ends, however it ends.
class HomeRestorer {
 public:
  HomeRestorer() {
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  ~HomeRestorer() {
    if (saved_)
      setenv("HOME", saved_->c_str(), 1);
    else
      unsetenv("HOME");
  }
  HomeRestorer(const HomeRestorer&) = delete;
  HomeRestorer& operator=(const HomeRestorer&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The videos folder user-dirs.dirs names (in XDG_CONFIG_HOME, else in HOME's .config), else
// Videos in the home folder.
TEST(DefaultDownloadDir, IsTheUsersVideosFolder) {
  const HomeRestorer restorer;
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  const std::string home = (config.folder() / "home").string();
  struct Row {
    const char* name;
    std::string home;
    std::optional<std::string> dirs;  // user-dirs.dirs; nullopt: no such file
    bool in_home_config;  // the file in HOME's .config, XDG_CONFIG_HOME unset
    std::string expected;
  } rows[] = {
      {"no file", "/home/tester", std::nullopt, false, "/home/tester/Videos"},
      {"no file, home with a slash", "/home/tester/", std::nullopt, false, "/home/tester/Videos"},
      {"no file, home is the root", "/", std::nullopt, false, "/Videos"},
      {"as xdg-user-dirs writes it", home,
       "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
       false, home + "/Filme"},
      {"read from HOME's .config", home, "XDG_VIDEOS_DIR=\"$HOME/Clips\"\n", true, home + "/Clips"},
      {"an absolute folder", home, "XDG_VIDEOS_DIR=\"/srv/media/videos\"", false, "/srv/media/videos"},
      {"other folders only", home, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", false, home + "/Videos"},
      {"malformed line", home, "XDG_VIDEOS_DIR=$HOME/Unquoted\n", false, home + "/Videos"},
      {"a relative folder", home, "XDG_VIDEOS_DIR=\"Videos2\"\n", false, home + "/Videos"},
      {"empty file", home, "", false, home + "/Videos"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setenv("HOME", row.home.c_str(), 1);
    std::filesystem::remove_all(config.folder() / "user-dirs.dirs");
    std::filesystem::remove_all(home);
    std::filesystem::path folder = config.folder();
    if (row.in_home_config) {
      unsetenv("XDG_CONFIG_HOME");
      folder = std::filesystem::path(home) / ".config";
    } else {
      setenv("XDG_CONFIG_HOME", config.folder().c_str(), 1);
    }
    if (row.dirs) {
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "user-dirs.dirs") << *row.dirs;
    }
    EXPECT_EQ(default_download_dir(), row.expected);
  }
  // Without HOME the account's home folder is used.
  setenv("XDG_CONFIG_HOME", config.folder().c_str(), 1);
  std::filesystem::remove_all(config.folder() / "user-dirs.dirs");
  unsetenv("HOME");
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  std::string expected = account->pw_dir;
  if (!expected.ends_with('/')) expected += '/';
  EXPECT_EQ(default_download_dir(), expected + "Videos");
}

// A stored folder stays as it is, also MyVideo, the default of earlier versions.
TEST_F(SettingsLoadTest, AStoredFolderIsKeptOverTheVideosFolder) {
  for (const char* stored : {"/home/tester/MyVideo", "relative/folder", ""}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(key().write_string("dirtosave", stored));
    EXPECT_TRUE(load_settings(settings_).complete);
    EXPECT_EQ(settings_.dirtosave(), stored);
  }
}

TEST(SettingsModel, StartsAsTheDialogsLayoutAndWritesNothing) {
  registry_test::TemporaryConfig config;
  const SettingsModel settings;
  EXPECT_EQ(settings.qualitytosave(), 0);
  for (Setting flag : {Setting::infoforeachfile, Setting::execafterdl, Setting::renametoor,
                       Setting::dllistB})
    EXPECT_FALSE(settings.flag(flag));
  EXPECT_EQ(settings.number(Setting::maxdls), 5);
  EXPECT_EQ(settings.number(Setting::maxdls1page), 10);
  EXPECT_EQ(settings.dirtosave(), default_download_dir());
  EXPECT_EQ(settings.number(Setting::retries), 3);
  EXPECT_FALSE(registry_test::key_exists(kSettingsKey));  // creating the model writes nothing
}

}  // namespace
}  // namespace zephyra

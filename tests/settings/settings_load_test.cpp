// Loading the settings key into the homes and controls: defaults, stored values, the stop at a
// value of the wrong type, and a key that can't be opened.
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

#include "manager/plain_settings_controls.h"
#include "manager/settings_store.h"
#include "registry/registry_support.h"

namespace zephyra {
namespace {

// The names in the order a load must read them.
constexpr const char* kLoadOrder[] = {"qualitytosave", "infoforeachfile", "execafterdl",
                                      "renametoor",    "dllistB",         "maxdls",
                                      "maxdls1page",   "dirtosave"};

const char* const kStoredDir = "/stored/videos";

class SettingsLoadTest : public SettingsStoreTest {
 protected:
  // Stores every setting with a value unlike its default and unlike the start state of
  // start_elsewhere(); the value at `wrong_type` (if any) with the other registry type.
  static void store_all(std::optional<std::size_t> wrong_type = std::nullopt) {
    const int32_t numbers[] = {2, 1, 1, 0, 0, 7, 3};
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

  // Homes and controls that differ from both the defaults and store_all().
  void start_elsewhere() {
    settings_.qualitytosave = 1;
    settings_.maxdls = 50;
    settings_.maxdls1page = 60;
    controls_.set_quality_index(1);
    for (int n = 1; n <= 4; ++n) controls_.set_box(n, n >= 3);
    controls_.set_limit_text(1, "old1");
    controls_.set_limit_text(2, "old2");
    controls_.set_save_to_text("/before");  // runs the change handler: the variable follows
  }
};

TEST_F(SettingsLoadTest, FirstStartCreatesAnEmptyKeyAndShowsTheDefaults) {
  ASSERT_FALSE(RegistryKey::key_exists(kSettingsKey));
  // A value of a neighbouring key must not be mistaken for a setting.
  ASSERT_TRUE(RegistryKey::open("\\SOFTWARE\\Talvik\\Zephyra")->write_integer("maxdls", 99));

  EXPECT_TRUE(load_settings(settings_, controls_));

  EXPECT_TRUE(RegistryKey::key_exists(kSettingsKey));
  RegistryKey k = key();
  for (const char* name : kLoadOrder) EXPECT_FALSE(k.value_exists(name)) << name;
  EXPECT_FALSE(k.value_exists("dllist"));

  EXPECT_EQ(settings_.qualitytosave.load(), 0);
  EXPECT_EQ(settings_.maxdls.load(), 5);
  EXPECT_EQ(settings_.maxdls1page.load(), 10);
  EXPECT_EQ(settings_.dirtosave(), default_download_dir());
  EXPECT_EQ(controls_.quality_index(), 0);  // "large"
  EXPECT_FALSE(controls_.box(1));
  EXPECT_FALSE(controls_.box(2));
  EXPECT_TRUE(controls_.box(3));
  EXPECT_TRUE(controls_.box(4));
  EXPECT_EQ(controls_.limit_text(1), "5");
  EXPECT_EQ(controls_.limit_text(2), "10");
  EXPECT_EQ(controls_.save_to_text(), default_download_dir());
}

TEST_F(SettingsLoadTest, RefreshOfADifferentSaveToTextRunsTheChangeHandler) {
  controls_.set_save_to_text("/typed/before/load");
  ASSERT_TRUE(key().delete_value("dirtosave"));  // nothing stored: the load takes the default

  EXPECT_TRUE(load_settings(settings_, controls_));

  // The stored value was absent, so the default went into the entry, and the entry's change
  // handler wrote it: the only value the load leads to.
  EXPECT_EQ(controls_.save_to_text(), default_download_dir());
  EXPECT_EQ(settings_.dirtosave(), default_download_dir());
  RegistryKey k = key();
  EXPECT_EQ(k.read_string("dirtosave"), default_download_dir());
  for (const char* name : kLoadOrder)
    EXPECT_EQ(k.value_exists(name), std::string(name) == "dirtosave") << name;
}

TEST_F(SettingsLoadTest, StoredValuesReachEveryHomeAndTheRefresh) {
  start_elsewhere();
  store_all();

  EXPECT_TRUE(load_settings(settings_, controls_));

  EXPECT_EQ(settings_.qualitytosave.load(), 2);
  EXPECT_EQ(controls_.quality_index(), 2);
  EXPECT_TRUE(controls_.box(1));
  EXPECT_TRUE(controls_.box(2));
  EXPECT_FALSE(controls_.box(3));
  EXPECT_FALSE(controls_.box(4));
  EXPECT_EQ(settings_.maxdls.load(), 7);
  EXPECT_EQ(settings_.maxdls1page.load(), 3);
  EXPECT_EQ(settings_.dirtosave(), kStoredDir);
  EXPECT_EQ(controls_.limit_text(1), "7");
  EXPECT_EQ(controls_.limit_text(2), "3");
  EXPECT_EQ(controls_.save_to_text(), kStoredDir);
  EXPECT_EQ(key().read_string("dirtosave"), kStoredDir);
}

TEST_F(SettingsLoadTest, WrongTypeStopsTheLoadAtThatValue) {
  for (std::size_t wrong = 0; wrong < std::size(kLoadOrder); ++wrong) {
    SCOPED_TRACE(kLoadOrder[wrong]);
    start_elsewhere();
    store_all(wrong);

    EXPECT_FALSE(load_settings(settings_, controls_));

    // Values before the wrong one are applied; it and every later one keep what they had.
    const auto applied = [wrong](std::size_t position) { return position < wrong; };
    EXPECT_EQ(settings_.qualitytosave.load(), applied(0) ? 2 : 1);
    EXPECT_EQ(controls_.quality_index(), applied(0) ? 2 : 1);
    EXPECT_EQ(controls_.box(1), applied(1));
    EXPECT_EQ(controls_.box(2), applied(2));
    EXPECT_EQ(controls_.box(3), !applied(3));
    EXPECT_EQ(controls_.box(4), !applied(4));
    EXPECT_EQ(settings_.maxdls.load(), applied(5) ? 7 : 50);
    EXPECT_EQ(settings_.maxdls1page.load(), applied(6) ? 3 : 60);
    EXPECT_EQ(settings_.dirtosave(), "/before");
    // No refresh.
    EXPECT_EQ(controls_.limit_text(1), "old1");
    EXPECT_EQ(controls_.limit_text(2), "old2");
    EXPECT_EQ(controls_.save_to_text(), "/before");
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
    controls_.set_quality_index(1);
    ASSERT_TRUE(key().write_integer("qualitytosave", row.stored));
    EXPECT_TRUE(load_settings(settings_, controls_));
    EXPECT_EQ(settings_.qualitytosave.load(), row.stored);
    EXPECT_EQ(controls_.quality_index(), row.radio);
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
    for (int n = 1; n <= 4; ++n) controls_.set_box(n, !row.set);
    EXPECT_TRUE(load_settings(settings_, controls_));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(controls_.box(n), row.set) << "box " << n;
  }
}

TEST_F(SettingsLoadTest, NegativeAndZeroLimitsAreKeptAndShown) {
  RegistryKey k = key();
  ASSERT_TRUE(k.write_integer("maxdls", 0));
  ASSERT_TRUE(k.write_integer("maxdls1page", -12));
  EXPECT_TRUE(load_settings(settings_, controls_));
  EXPECT_EQ(settings_.maxdls.load(), 0);
  EXPECT_EQ(settings_.maxdls1page.load(), -12);
  EXPECT_EQ(controls_.limit_text(1), "0");
  EXPECT_EQ(controls_.limit_text(2), "-12");
}

TEST_F(SettingsLoadTest, KeyThatCannotBeOpenedLeavesHomesAndStillRefreshes) {
  settings_.qualitytosave = 2;
  settings_.maxdls = 9;
  settings_.maxdls1page = 4;
  controls_.set_quality_index(1);
  controls_.set_box(1, true);
  controls_.set_limit_text(1, "x");
  controls_.set_limit_text(2, "y");
  settings_.set_dirtosave("/somewhere");
  // A plain file where the configuration folder should be: nothing under it can be created.
  const std::filesystem::path blocker = config_.folder() / "not-a-folder";
  std::ofstream(blocker) << "x";
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);

  EXPECT_TRUE(load_settings(settings_, controls_));
  EXPECT_EQ(settings_.qualitytosave.load(), 2);
  EXPECT_EQ(controls_.quality_index(), 1);
  EXPECT_TRUE(controls_.box(1));
  EXPECT_FALSE(controls_.box(3));
  EXPECT_EQ(controls_.limit_text(1), "9");
  EXPECT_EQ(controls_.limit_text(2), "4");
  EXPECT_EQ(controls_.save_to_text(), "/somewhere");
  EXPECT_EQ(settings_.dirtosave(), "/somewhere");

  EXPECT_FALSE(save_settings(controls_));
  EXPECT_FALSE(save_to_changed(settings_, "/typed"));
  EXPECT_EQ(settings_.dirtosave(), "/typed");  // the variable follows even when the write fails
  EXPECT_FALSE(write_internet_settings());
  DownloadTable table;
  EXPECT_FALSE(save_download_list(table));

  const RestoreRead read = read_restore_list_and_settings(settings_, controls_);
  EXPECT_TRUE(read.ids.empty());
  EXPECT_TRUE(read.settings_loaded);

  setenv("XDG_CONFIG_HOME", config_.folder().c_str(), 1);
  EXPECT_FALSE(RegistryKey::key_exists(kSettingsKey));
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

TEST(DefaultDownloadDir, IsMyVideoInTheHomeFolder) {
  const HomeRestorer restorer;
  struct Row {
    const char* home;
    const char* expected;
  } rows[] = {
      {"/home/tester", "/home/tester/MyVideo"},
      {"/home/tester/", "/home/tester/MyVideo"},
      {"/", "/MyVideo"},
  };
  for (const Row& row : rows) {
    setenv("HOME", row.home, 1);
    EXPECT_EQ(default_download_dir(), row.expected) << row.home;
  }
  // Without HOME the account's home folder is used.
  unsetenv("HOME");
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  std::string expected = account->pw_dir;
  if (!expected.ends_with('/')) expected += '/';
  EXPECT_EQ(default_download_dir(), expected + "MyVideo");
}

TEST(PlainSettingsControls, StartsAsTheDialogsLayout) {
  registry_test::TemporaryConfig config;
  Settings settings;
  const PlainSettingsControls controls(settings);
  EXPECT_EQ(controls.quality_index(), -1);
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(controls.box(n)) << n;
  EXPECT_EQ(controls.limit_text(1), "5");
  EXPECT_EQ(controls.limit_text(2), "10");
  EXPECT_EQ(controls.save_to_text(), default_download_dir());
  EXPECT_FALSE(RegistryKey::key_exists(kSettingsKey));  // creating the controls writes nothing
}

}  // namespace
}  // namespace zephyra

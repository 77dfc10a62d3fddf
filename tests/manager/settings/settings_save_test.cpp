// Writing the dialog's values (the OK button: into the model, stored, read back), the "Save to:"
// entry's change handler, and the connection limit written at start-up.
#include <gtest/gtest.h>

#include "settings_fixture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manager/settings_store.h"
#include "platform/store/registry_support.h"

namespace zephyra {
namespace {

constexpr const char* kDialogValues[] = {"qualitytosave", "infoforeachfile", "execafterdl",
                                         "renametoor",    "dllistB",         "maxdls",
                                         "maxdls1page"};

class SettingsSaveTest : public SettingsStoreTest {
 protected:
  static std::optional<int32_t> stored(const char* name) { return key().read_integer(name); }

  // The entries as the dialog shows the model's values after a load.
  DialogEntries shown() const {
    return {quality_radio_index(settings_.qualitytosave()),
            std::to_string(settings_.number(Setting::maxdls)),
            std::to_string(settings_.number(Setting::maxdls1page))};
  }
};

TEST_F(SettingsSaveTest, LimitTextsAreStoredAsTheirLeadingNumber) {
  struct Row {
    const char* limit1;
    const char* limit2;
    int32_t maxdls;       // 77 and 88 are what was stored before: left unwritten
    int32_t maxdls1page;
    bool all_written;
  } rows[] = {
      {"12abc", "10", 12, 10, true},
      {"abc", "", 0, 0, true},
      {" 7", "+5", 0, 0, true},
      {"-3", "-0", -3, 0, true},
      {"0012", "-12x", 12, -12, true},
      // The low 32 bits of the largest 64-bit number.
      {"9223372036854775807", "2", -1, 2, true},
      {"-", "4", 77, 88, false},
      {"-x", "4", 77, 88, false},
      {"12345678901234567890", "1", 77, 88, false},
      {"5", "-", 5, 88, false},
      {"3", "99999999999999999999", 3, 88, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.limit1) + " | " + row.limit2);
    {
      RegistryKey k = key();
      ASSERT_TRUE(k.write_integer("qualitytosave", 0));
      ASSERT_TRUE(k.write_integer("dllistB", 0));
      ASSERT_TRUE(k.write_integer("maxdls", 77));
      ASSERT_TRUE(k.write_integer("maxdls1page", 88));
    }
    ASSERT_TRUE(load_settings(settings_).complete);
    settings_.set(Setting::dllistB, 1);  // ticked in the dialog

    const Confirmed ok = press_ok({2, row.limit1, row.limit2});
    EXPECT_EQ(ok.all_written, row.all_written);
    // Written before the limits, so a failing limit keeps them.
    EXPECT_EQ(stored("qualitytosave"), 2);
    EXPECT_EQ(stored("dllistB"), 1);
    EXPECT_EQ(stored("maxdls"), row.maxdls);
    EXPECT_EQ(stored("maxdls1page"), row.maxdls1page);

    // The reload behind OK puts what is stored into the model; the dialog shows it in decimal.
    EXPECT_TRUE(ok.load.complete);
    EXPECT_EQ(settings_.number(Setting::maxdls), row.maxdls);
    EXPECT_EQ(settings_.number(Setting::maxdls1page), row.maxdls1page);
  }
}

TEST_F(SettingsSaveTest, OkWithUnchangedControlsRewritesTheSameSevenValues) {
  {
    RegistryKey k = key();
    const int32_t numbers[] = {1, 1, 0, 1, 0, 3, 25};
    for (std::size_t i = 0; i < std::size(kDialogValues); ++i)
      ASSERT_TRUE(k.write_integer(kDialogValues[i], numbers[i]));
    ASSERT_TRUE(k.write_string("dirtosave", "/data/films"));
  }
  ASSERT_TRUE(load_settings(settings_).complete);
  // Gone from the key, still in the model: OK has to write every one of them again.
  {
    RegistryKey k = key();
    for (const char* name : kDialogValues) ASSERT_TRUE(registry_test::delete_value(k, name));
  }

  const Confirmed ok = press_ok(shown());
  EXPECT_TRUE(ok.all_written);
  EXPECT_TRUE(ok.load.complete);

  const int32_t expected[] = {1, 1, 0, 1, 0, 3, 25};
  RegistryKey k = key();
  for (std::size_t i = 0; i < std::size(kDialogValues); ++i) {
    EXPECT_EQ(k.value_type(kDialogValues[i]), RegistryType::kInteger) << kDialogValues[i];
    EXPECT_EQ(k.read_integer(kDialogValues[i]), expected[i]) << kDialogValues[i];
  }
  EXPECT_EQ(k.read_string("dirtosave"), "/data/films");
  EXPECT_EQ(settings_.qualitytosave(), 1);
  EXPECT_EQ(settings_.number(Setting::maxdls), 3);
  EXPECT_EQ(settings_.number(Setting::maxdls1page), 25);
  EXPECT_EQ(settings_.dirtosave(), "/data/films");
}

TEST_F(SettingsSaveTest, OkAfterFirstStartStoresTheDefaultsButNotTheFolder) {
  ASSERT_TRUE(load_settings(settings_).complete);
  EXPECT_TRUE(press_ok(shown()).all_written);
  const int32_t expected[] = {0, 0, 0, 1, 1, 5, 10};
  for (std::size_t i = 0; i < std::size(kDialogValues); ++i)
    EXPECT_EQ(stored(kDialogValues[i]), expected[i]) << kDialogValues[i];
  // The folder is written by its entry's change handler only, and the entry never changed.
  EXPECT_FALSE(key().value_exists("dirtosave"));
}

TEST_F(SettingsSaveTest, NoQualityChosenIsStoredAsMinusOne) {
  // Before the first load the dialog's quality group has no item chosen.
  EXPECT_TRUE(press_ok({-1, "5", "10"}).all_written);
  EXPECT_EQ(stored("qualitytosave"), -1);
  EXPECT_EQ(settings_.qualitytosave(), -1);
  EXPECT_EQ(quality_radio_index(settings_.qualitytosave()), -1);
}

TEST_F(SettingsSaveTest, OkReplacesAValueOfTheWrongType) {
  ASSERT_TRUE(key().write_string("maxdls", "7"));
  ASSERT_FALSE(load_settings(settings_).complete);
  // The dialog stays open on a failed load; OK writes the number, so the next load gets through.
  const Confirmed ok = press_ok({0, "4", "10"});
  EXPECT_TRUE(ok.all_written);
  EXPECT_TRUE(ok.load.complete);
  EXPECT_EQ(stored("maxdls"), 4);
  EXPECT_EQ(settings_.number(Setting::maxdls), 4);
}

TEST_F(SettingsSaveTest, EveryChangeOfTheSaveToEntryWritesTheFolder) {
  // Each write stores the text as it stood when typed, though the writes run later.
  std::vector<std::string> written;
  for (const char* text : {"/", "/t", "/tm", "/tmp"}) {
    save_to_changed(settings_, text);
    EXPECT_EQ(settings_.dirtosave(), text);
    settings_.store({}, [&written](bool) {
      written.push_back(key().read_string("dirtosave").value_or("(none)"));
    });
  }
  settings_.flush();
  EXPECT_EQ(written, (std::vector<std::string>{"/", "/t", "/tm", "/tmp"}));
}

TEST_F(SettingsSaveTest, ChangeHandlerReplacesAFolderOfTheWrongType) {
  ASSERT_TRUE(key().write_integer("dirtosave", 3));
  save_to_changed(settings_, "/srv/video");
  settings_.flush();
  EXPECT_EQ(key().read_string("dirtosave"), "/srv/video");
  EXPECT_EQ(settings_.dirtosave(), "/srv/video");
}

TEST(InternetSettings, ConnectionLimitIsTheText16WhateverWasThere) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  auto read_back = [] {
    RegistryStatus status = RegistryStatus::kFailed;
    auto key = RegistryKey::open(kInternetSettingsKey);
    EXPECT_TRUE(key.has_value());
    const auto text = key->read_string("MaxConnectionsPerServer", &status);
    EXPECT_EQ(status, RegistryStatus::kOk);
    return text;
  };

  EXPECT_TRUE(write_internet_settings());  // no key yet
  EXPECT_EQ(read_back(), "16");

  struct Row {
    bool as_number;
    const char* text;
    int32_t number;
  } users[] = {{true, nullptr, 4}, {false, "2", 0}, {false, "", 0}};
  for (const Row& user : users) {
    {
      auto key = RegistryKey::open("\\software\\microsoft\\windows\\currentversion\\internet settings");
      ASSERT_TRUE(key.has_value());
      ASSERT_TRUE(user.as_number ? key->write_integer("maxconnectionsperserver", user.number)
                                 : key->write_string("maxconnectionsperserver", user.text));
    }
    EXPECT_TRUE(write_internet_settings());
    EXPECT_EQ(read_back(), "16");
  }
  // The program's own key is not touched.
  EXPECT_FALSE(registry_test::key_exists(kSettingsKey));
}

}  // namespace
}  // namespace zephyra

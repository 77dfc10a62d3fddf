/*
 * Checks the registry, a store of keys and typed values in a SQLite file, through its public calls
 * and through raw SQL. The usual path is to write through one RegistryKey, open another on the
 * same path with reopen(), and compare value, type and status, so a result has to have reached the
 * store rather than one object's memory. Parameterized suites carry the tables of texts, numbers,
 * wrong types and environments. The tests share process-wide environment variables, which decide
 * where the file lies, so those must be set before a key is opened.
 */
#include "platform/store/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/store/registry_support.h"
#include "platform/store/stored_column.h"

namespace zephyra {
namespace {

using registry_test::kSettingsKey;
using registry_test::TemporaryConfig;

class RegistryTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
  // temporary folder.
  void SetUp() override { ASSERT_TRUE(config_.ok()); }

  // A key over a connection of its own, as a later run of the program would see it.
  static RegistryKey reopen(std::string_view path = kSettingsKey) {
    auto key = RegistryKey::open(path);
    EXPECT_TRUE(key.has_value()) << path;
    return std::move(*key);
  }

  // GoogleTest builds a new fixture object for each test, so each one starts with its own folder
  // and no database file. Keys are opened without naming a file and are expected to land in
  // config_.database().
  TemporaryConfig config_;
};

TEST_F(RegistryTest, FirstOpenCreatesFileKeyAndParents) {
  ASSERT_FALSE(std::filesystem::exists(config_.database()));
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(config_.database()));
  // The path is reported without surrounding backslashes, in the case it was opened with.
  EXPECT_EQ(key->path(), "SOFTWARE\\Talvik\\Zephyra\\Settings");
  // The empty name stands for the key's default value, which a new key doesn't have until it is
  // written.
  EXPECT_FALSE(key->value_exists(""));
  EXPECT_FALSE(key->value_exists("WindowLeft"));

  // Opening the deepest key creates each ancestor up to the root, which is spelled as a single
  // backslash.
  for (const char* path : {"\\SOFTWARE\\Talvik\\Zephyra\\Settings", "\\SOFTWARE\\Talvik\\Zephyra",
                           "\\SOFTWARE\\Talvik", "\\SOFTWARE", "\\",
                           // other spellings of keys that were never opened that way
                           "software\\talvik\\ZEPHYRA\\settings\\", "Software"}) {
    EXPECT_TRUE(registry_test::key_exists(path)) << path;
  }
  // "Zephyr" is a mere prefix of the existing "Zephyra", so a lookup that matched on leading
  // characters would fail here. "Sub" shows that creation goes upwards only.
  for (const char* path : {"\\SOFTWARE\\Talvik\\Zephyra\\Settings\\Sub", "\\SOFTWARE\\Other",
                           "\\SOFTWARE\\Talvik\\Zephyr"}) {
    EXPECT_FALSE(registry_test::key_exists(path)) << path;
  }
  // Asking does not create.
  EXPECT_FALSE(registry_test::key_exists("\\SOFTWARE\\Other"));
}

// The first question is asked while there is no database file yet, and the answer has to be a
// plain false.
TEST_F(RegistryTest, KeyExistsIsFalseBeforeAnyKeyWasOpened) {
  EXPECT_FALSE(registry_test::key_exists(kSettingsKey));
  EXPECT_TRUE(RegistryKey::open(kSettingsKey).has_value());
  EXPECT_TRUE(registry_test::key_exists(kSettingsKey));
}

struct LocationCase {
  const char* name;
  // Unset and empty are separate cases here: nullopt removes the variable, while "" sets it to an
  // empty string.
  std::optional<std::string> xdg;  // nullopt: unset; "<tmp>" is replaced by the temporary folder
  bool under_home;                 // whether the file is expected under $HOME/.config
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of a dump of the struct's bytes.
void PrintTo(const LocationCase& param, std::ostream* out) { *out << param.name; }

class RegistryLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(RegistryLocationTest, FileLivesWhereTheEnvironmentSays) {
  const LocationCase& param = GetParam();
  TemporaryConfig home;  // a folder to use as $HOME
  TemporaryConfig xdg;   // and one for $XDG_CONFIG_HOME
  ASSERT_TRUE(home.ok() && xdg.ok());
  const char* old_home = std::getenv("HOME");
  // Copied before setenv, since changing the variable may invalidate the pointer getenv returned.
  // Afterwards old_home is used only to tell whether HOME was set at all.
  const std::string saved_home = old_home != nullptr ? old_home : "";
  setenv("HOME", home.folder().c_str(), 1);
  if (param.xdg) {
    // Comparing the optional with a literal compares the contained string; the enclosing if has
    // already ruled out nullopt.
    setenv("XDG_CONFIG_HOME", param.xdg == "<tmp>" ? xdg.folder().c_str() : param.xdg->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }

  const std::filesystem::path expected =
      param.under_home ? home.folder() / ".config" / "Talvik" / "Zephyra" / "registry.sqlite3"
                       : xdg.database();
  // This checks only the computed path. The write and the is_regular_file check below prove that
  // opening a key really uses that path.
  EXPECT_EQ(registry_file(), expected);
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(key->write_integer("Probe", 7));
  EXPECT_TRUE(std::filesystem::is_regular_file(expected));
  EXPECT_EQ(key->read_integer("Probe"), 7);

  // The key is let go while HOME still names the temporary folder it was opened under.
  key.reset();
  // A HOME that was unset goes back to unset, not to an empty string, which other code could treat
  // differently.
  if (old_home != nullptr) {
    setenv("HOME", saved_home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

// Only an absolute XDG_CONFIG_HOME counts. Empty, unset and relative values all fall back to
// .config under HOME, as the XDG base directory rules ask.
INSTANTIATE_TEST_SUITE_P(Environments, RegistryLocationTest,
                         ::testing::Values(LocationCase{"XdgSet", "<tmp>", false},
                                           LocationCase{"XdgEmpty", "", true},
                                           LocationCase{"XdgUnset", std::nullopt, true},
                                           LocationCase{"XdgRelative", "relative/config", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, KeyPathsIgnoreCaseAndSurroundingBackslashes) {
  ASSERT_TRUE(reopen("\\SOFTWARE\\Talvik\\Zephyra\\Settings").write_string("Folder", "/home/a"));
  // Runs of backslashes at either end are trimmed however long they are, as the last spelling
  // shows; a doubled one between two names is refused instead, see PathsWithAnEmptyNameAreRefused.
  for (const char* spelling :
       {"SOFTWARE\\Talvik\\Zephyra\\Settings", "\\software\\talvik\\zephyra\\settings\\",
        "\\\\SOFTWARE\\TALVIK\\Zephyra\\Settings\\\\"}) {
    auto key = RegistryKey::open(spelling);
    ASSERT_TRUE(key.has_value()) << spelling;
    EXPECT_EQ(key->read_string("Folder"), "/home/a") << spelling;
    EXPECT_TRUE(registry_test::key_exists(spelling)) << spelling;
  }
}

TEST_F(RegistryTest, ValuesBelongToTheirKey) {
  // A parent, its child, a sibling that only adds a character to the child's name, and the root:
  // the neighbours most easily mixed up.
  const std::vector<std::string> paths = {"\\SOFTWARE\\Talvik\\Zephyra",
                                          "\\SOFTWARE\\Talvik\\Zephyra\\Settings",
                                          "\\SOFTWARE\\Talvik\\Zephyra\\Settings2", "\\"};
  // All writes come before the first read, so keys that shared storage would show it: if
  // "Settings2" fell together with "Settings", the latter would read 2 instead of 1.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_TRUE(reopen(paths[i]).write_integer("Same", static_cast<int32_t>(i)));
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(reopen(paths[i]).read_integer("Same"), static_cast<int32_t>(i)) << paths[i];
  }
}

TEST_F(RegistryTest, PathsWithAnEmptyNameAreRefused) {
  // Once the ends are trimmed, the second path still has three backslashes between A and B, which
  // makes two empty names.
  for (const char* path : {"SOFTWARE\\\\Talvik", "\\A\\\\\\B\\"}) {
    EXPECT_FALSE(RegistryKey::open(path).has_value()) << path;
    EXPECT_FALSE(registry_test::key_exists(path)) << path;
  }
}

struct TextCase {
  const char* name;
  // A std::string rather than a char pointer, because some cases hold zero bytes and need their
  // length kept.
  std::string value;
};
void PrintTo(const TextCase& param, std::ostream* out) { *out << param.name; }

// Takes WithParamInterface rather than TestWithParam, which would bring in ::testing::Test a
// second time beside the one from RegistryTest.
class RegistryTextTest : public RegistryTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RegistryTextTest, RoundTripKeepsEveryByte) {
  const std::string& value = GetParam().value;
  ASSERT_TRUE(reopen().write_string("Text", value));
  const RegistryKey key = reopen();
  // Starts at a value the test doesn't expect, so kOk below can only come from the read itself.
  RegistryStatus status = RegistryStatus::kFailed;
  const auto read = key.read_string("Text", &status);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(status, RegistryStatus::kOk);
  EXPECT_EQ(read->size(), value.size());
  EXPECT_TRUE(*read == value);  // no dump of a megabyte on failure
  EXPECT_EQ(key.value_type("Text"), RegistryType::kString);
  EXPECT_TRUE(key.value_exists("Text"));
}

// Gives 512 bytes, 0 to 255 and then again, so the text also has a zero byte in its middle, right
// after 255.
std::string every_byte_twice() {
  std::string text;
  for (int round = 0; round < 2; ++round) {
    for (int b = 0; b < 256; ++b) text.push_back(static_cast<char>(b));
  }
  return text;
}

std::string one_mebibyte() {
  std::string text(1 << 20, '\0');
  // The bytes climb by 7, with one step of 8 at each multiple of 251: index 250 gives 214, index
  // 251 gives 222. Without the i / 251 term the pattern would repeat every 256 bytes, and a block
  // put back at the wrong multiple of 256 could go unnoticed.
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return text;
}

// Texts with zero bytes are built with an explicit length, as a bare literal would be cut at its
// first zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, RegistryTextTest,
    ::testing::Values(TextCase{"Empty", ""}, TextCase{"Plain", "C:\\Videos"},
                      TextCase{"CrLf", "line one\r\nline two\r\n\r\n"},
                      TextCase{"LoneCrAndLf", "a\rb\nc"},
                      TextCase{"HighBytes", "\xff\xfe\x80\x81 caf\xc3\xa9 \xe2\x82\xac"},
                      TextCase{"InvalidUtf8", "\xc3\x28\xa0\xa1\xf0\x28\x8c\x28"},
                      TextCase{"EmbeddedNul", std::string("a\0b\0", 4)},
                      TextCase{"OnlyNul", std::string(1, '\0')},
                      TextCase{"EveryByte", every_byte_twice()},
                      TextCase{"OneMebibyte", one_mebibyte()}),
    [](const auto& info) { return std::string(info.param.name); });

// What the system's sqlite3 tool sees of a stored value: "text", "blob" or "integer".
std::string stored_as(const std::filesystem::path& database, const char* name) {
  // A value that isn't found gives "", which equals none of SQLite's storage names, so the
  // comparison in the test fails.
  return registry_test::stored_column(database, "typeof(data)", name).value_or("");
}

TEST_F(RegistryTest, TextIsStoredReadableWhenItIsUtf8) {
  // The blob rows are each invalid in another way: C0 AF spells "/" in two bytes where one is
  // required, ED A0 80 is U+D800, F4 90 80 80 is U+110000, and E2 82 lacks the last byte of a euro
  // sign. The zero byte is the exception: it is valid UTF-8 but is still kept as a blob.
  const struct {
    const char* why;
    std::string value;
    const char* storage;
  } rows[] = {
      {"plain", "c:\\MyVideo", "text"},
      {"empty", "", "text"},
      {"line breaks", "id1\r\nid2\r\n", "text"},
      {"accents and euro", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac", "text"},
      {"stray high bytes", "\xff\xfe", "blob"},
      {"overlong slash", "\xc0\xaf", "blob"},
      {"surrogate half", "\xed\xa0\x80", "blob"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "blob"},
      {"cut sequence", "ab\xe2\x82", "blob"},
      {"zero byte", std::string("a\0b", 3), "blob"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // Each row overwrites the same value, so the storage class has to follow the new text and not
    // stay as the previous row left it.
    ASSERT_TRUE(reopen().write_string("Text", row.value));
    EXPECT_EQ(stored_as(config_.database(), "Text"), row.storage);
    EXPECT_EQ(reopen().read_string("Text"), row.value);
  }
}

TEST_F(RegistryTest, TextStoredAsBytesByEarlierVersionsStillReads) {
  const std::string ids = "tY5-uI3oPas\r\nabc\r\n";
  ASSERT_TRUE(reopen().write_string("dllist", ids));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(config_.database().c_str(), &db), SQLITE_OK);
  // The cast keeps the bytes and changes only the storage class. It needs no WHERE, since the
  // store holds this one value.
  EXPECT_EQ(sqlite3_exec(db, "UPDATE registry_values SET data = CAST(data AS BLOB)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(stored_as(config_.database(), "dllist"), "blob");
  EXPECT_EQ(reopen().read_string("dllist"), ids);
  // The type is still string: how the bytes are stored doesn't show through the interface.
  EXPECT_EQ(reopen().value_type("dllist"), RegistryType::kString);
}

class RegistryIntegerTest : public RegistryTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(RegistryIntegerTest, RoundTripKeepsTheNumber) {
  ASSERT_TRUE(reopen().write_integer("Number", GetParam()));
  const RegistryKey key = reopen();
  RegistryStatus status = RegistryStatus::kFailed;
  EXPECT_EQ(key.read_integer("Number", &status), GetParam());
  EXPECT_EQ(status, RegistryStatus::kOk);
  EXPECT_EQ(key.value_type("Number"), RegistryType::kInteger);
}

// There is no name generator, so the cases are numbered; a name made from a negative number would
// hold a minus sign, which GoogleTest doesn't allow.
INSTANTIATE_TEST_SUITE_P(Numbers, RegistryIntegerTest,
                         ::testing::Values(0, 1, -1, 42, -123456, 0x7FFF0000,
                                           std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));

// write_text picks which of text and number is written; the other one is only filler for that
// case.
struct WrongTypeCase {
  const char* name;
  bool write_text;  // else a number is written
  std::string text;
  int32_t number;
};
void PrintTo(const WrongTypeCase& param, std::ostream* out) { *out << param.name; }

class RegistryWrongTypeTest : public RegistryTest,
                              public ::testing::WithParamInterface<WrongTypeCase> {};

// The settings loader stops on a wrong-type value, so a read must never convert.
TEST_P(RegistryWrongTypeTest, ReadAsTheOtherTypeFails) {
  const WrongTypeCase& param = GetParam();
  RegistryKey key = reopen();
  ASSERT_TRUE(param.write_text ? key.write_string("Value", param.text)
                               : key.write_integer("Value", param.number));
  EXPECT_TRUE(key.value_exists("Value"));
  // Starts at kOk so that kWrongType has to be set by the failing read.
  RegistryStatus status = RegistryStatus::kOk;
  if (param.write_text) {
    EXPECT_EQ(key.read_integer("Value", &status), std::nullopt);
    EXPECT_EQ(key.value_type("Value"), RegistryType::kString);
  } else {
    EXPECT_EQ(key.read_string("Value", &status), std::nullopt);
    EXPECT_EQ(key.value_type("Value"), RegistryType::kInteger);
  }
  EXPECT_EQ(status, RegistryStatus::kWrongType);
}

// These are values a lenient read could convert: "42" to 42, empty or wordy text to 0 as an SQL
// cast does, and numbers to their digits.
INSTANTIATE_TEST_SUITE_P(Values, RegistryWrongTypeTest,
                         ::testing::Values(WrongTypeCase{"DigitsAsNumber", true, "42", 0},
                                           WrongTypeCase{"EmptyTextAsNumber", true, "", 0},
                                           WrongTypeCase{"WordsAsNumber", true, "yes", 0},
                                           WrongTypeCase{"NumberAsText", false, "", 42},
                                           WrongTypeCase{"ZeroAsText", false, "", 0},
                                           WrongTypeCase{"NegativeAsText", false, "", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, MissingValueIsToldApartFromFailure) {
  RegistryKey key = reopen();
  ASSERT_TRUE(key.write_string("Other", "x"));
  RegistryStatus status = RegistryStatus::kOk;
  EXPECT_EQ(key.read_string("Absent", &status), std::nullopt);
  EXPECT_EQ(status, RegistryStatus::kMissing);
  // Reset between the reads, otherwise kMissing left by the first would hide a second read that
  // sets nothing.
  status = RegistryStatus::kOk;
  EXPECT_EQ(key.read_integer("Absent", &status), std::nullopt);
  EXPECT_EQ(status, RegistryStatus::kMissing);
  EXPECT_FALSE(key.value_exists("Absent"));
  EXPECT_EQ(key.value_type("Absent"), std::nullopt);
  // Deleting reports whether something was removed, so an absent name gives false.
  EXPECT_FALSE(registry_test::delete_value(key, "Absent"));
  // A value of the same name in the parent key is not this key's.
  ASSERT_TRUE(reopen("\\SOFTWARE\\Talvik\\Zephyra").write_integer("Parent", 1));
  EXPECT_FALSE(key.value_exists("Parent"));
}

TEST_F(RegistryTest, ValueNamesIgnoreCase) {
  RegistryKey key = reopen();
  ASSERT_TRUE(key.write_integer("WindowLeft", 10));
  EXPECT_EQ(key.read_integer("windowleft"), 10);
  EXPECT_EQ(key.read_integer("WINDOWLEFT"), 10);
  // Another spelling must update the existing value, not add a second beside it; the next read, by
  // the first spelling, would otherwise still find 10.
  ASSERT_TRUE(key.write_integer("WINDOWleft", 20));
  EXPECT_EQ(reopen().read_integer("WindowLeft"), 20);
  ASSERT_TRUE(key.write_string("windowLEFT", "thirty"));
  EXPECT_EQ(key.read_string("WindowLeft"), "thirty");
  EXPECT_EQ(key.read_integer("WindowLeft"), std::nullopt);
  EXPECT_TRUE(registry_test::delete_value(key, "WiNdOwLeFt"));
  EXPECT_FALSE(key.value_exists("WindowLeft"));
}

TEST_F(RegistryTest, DefaultValueIsItsOwnValue) {
  RegistryKey key = reopen();
  ASSERT_TRUE(key.write_string("", "default"));
  ASSERT_TRUE(key.write_string("Named", "named"));
  EXPECT_EQ(reopen().read_string(""), "default");
  // The empty name must match only the default value here and not act as "every value"; "Named"
  // has to survive.
  EXPECT_TRUE(registry_test::delete_value(key, ""));
  EXPECT_FALSE(key.value_exists(""));
  EXPECT_EQ(key.read_string("Named"), "named");
}

TEST_F(RegistryTest, OverwriteReplacesValueAndType) {
  RegistryKey key = reopen();
  ASSERT_TRUE(key.write_integer("Value", 5));
  ASSERT_TRUE(key.write_string("Value", "five"));
  {
    const RegistryKey later = reopen();
    EXPECT_EQ(later.value_type("Value"), RegistryType::kString);
    EXPECT_EQ(later.read_string("Value"), "five");
    RegistryStatus status = RegistryStatus::kOk;
    EXPECT_EQ(later.read_integer("Value", &status), std::nullopt);
    EXPECT_EQ(status, RegistryStatus::kWrongType);
  }
  ASSERT_TRUE(key.write_integer("Value", -5));
  // This second key stays open across the write of 6 further down and must then read 6, so a key
  // can't hold on to values it has read.
  const RegistryKey later = reopen();
  EXPECT_EQ(later.value_type("Value"), RegistryType::kInteger);
  EXPECT_EQ(later.read_integer("Value"), -5);
  EXPECT_EQ(later.read_string("Value"), std::nullopt);
  ASSERT_TRUE(key.write_integer("Value", 6));
  EXPECT_EQ(later.read_integer("Value"), 6);
}

TEST_F(RegistryTest, AnOpenKeySeesWritesOfOtherConnections) {
  // Opened before the value exists, the reader has to notice its creation, change and removal
  // without being reopened.
  const RegistryKey reader = reopen();
  EXPECT_FALSE(reader.value_exists("Late"));
  RegistryKey writer = reopen();
  ASSERT_TRUE(writer.write_string("Late", "one"));
  EXPECT_EQ(reader.read_string("Late"), "one");
  ASSERT_TRUE(writer.write_string("Late", "two"));
  EXPECT_EQ(reader.read_string("Late"), "two");
  ASSERT_TRUE(registry_test::delete_value(writer, "Late"));
  EXPECT_FALSE(reader.value_exists("Late"));
}

TEST_F(RegistryTest, DeleteRemovesOnlyThatValue) {
  RegistryKey key = reopen();
  ASSERT_TRUE(key.write_integer("Gone", 1));
  ASSERT_TRUE(key.write_integer("Kept", 2));
  EXPECT_TRUE(registry_test::delete_value(key, "Gone"));
  // The second delete finds nothing left, which tells a real removal from a call that merely
  // succeeds.
  EXPECT_FALSE(registry_test::delete_value(key, "Gone"));
  EXPECT_FALSE(reopen().value_exists("Gone"));
  EXPECT_EQ(reopen().read_integer("Kept"), 2);
  EXPECT_TRUE(registry_test::key_exists(kSettingsKey));
}

TEST_F(RegistryTest, MovedKeyKeepsWorking) {
  auto opened = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(opened.has_value());
  RegistryKey moved = std::move(*opened);
  // Destroys the moved-from key before the new one is used: its destructor must not release what
  // now belongs to moved.
  opened.reset();
  ASSERT_TRUE(moved.write_integer("Moved", 3));
  RegistryKey assigned = reopen("\\SOFTWARE");
  // The target already holds an open key on another path, so the assignment has to replace both
  // its path and its access to the store.
  assigned = std::move(moved);
  EXPECT_EQ(assigned.path(), "SOFTWARE\\Talvik\\Zephyra\\Settings");
  EXPECT_EQ(assigned.read_integer("Moved"), 3);
}

TEST_F(RegistryTest, UnusableFolderFailsWithoutThrowing) {
  // A plain file where the configuration folder should be.
  const std::filesystem::path blocker = config_.folder() / "not-a-folder";
  // The temporary stream is closed at the end of this statement, so the plain file is on disk
  // before the folder is needed.
  std::ofstream(blocker) << "x";
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  // No folder can be created beneath a plain file, so opening must report failure by an empty
  // result. An exception that escaped would fail the test by itself.
  EXPECT_FALSE(RegistryKey::open(kSettingsKey).has_value());
  EXPECT_FALSE(registry_test::key_exists(kSettingsKey));
}

TEST_F(RegistryTest, DamagedFileFailsWithoutThrowing) {
  // No key has been opened yet, so the folder for the database has to be made by hand.
  std::filesystem::create_directories(config_.database().parent_path());
  // One repeated byte can't form the header SQLite expects. The file must not be empty, as SQLite
  // takes an empty file for a new database and the open would succeed.
  std::ofstream(config_.database(), std::ios::binary) << std::string(8192, '\x5a');
  EXPECT_FALSE(RegistryKey::open(kSettingsKey).has_value());
}

}  // namespace
}  // namespace zephyra

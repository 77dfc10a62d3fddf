// The download history in the settings store: what a record keeps, the order and the title
// search of the list (full-text and the plain fallback), and an older store gaining the table.
#include "platform/store/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/registry.h"
#include "platform/store/registry_support.h"

namespace zephyra {
namespace {

using registry_test::kSettingsKey;
using registry_test::TemporaryConfig;

HistoryEntry entry(std::string id, std::string title, int64_t time) {
  std::string path = "/v/" + title + ".mp4";
  return {std::move(id), std::move(title), "video/mp4", "medium", 1234, std::move(path), time};
}

std::vector<std::string> titles_of(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> titles;
  for (const auto& each : entries) titles.push_back(each.title);
  return titles;
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};

// Every row of every table and the schema, as text, through a connection of the test's own.
std::string dump(const std::filesystem::path& file, const char* sql) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
  std::string text;
  const auto collect = [](void* out, int columns, char** values, char**) {
    for (int i = 0; i < columns; ++i) *static_cast<std::string*>(out) += values[i] ? values[i] : "NULL";
    *static_cast<std::string*>(out) += "\n";
    return 0;
  };
  sqlite3_exec(db.get(), sql, collect, &text, nullptr);
  return text;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(config_.ok()); }
  TemporaryConfig config_;
};

TEST_F(HistoryTest, KeepsEveryFieldAndFindsTheNewestOfAnId) {
  // Bytes that are not UTF-8, a zero byte and a size beyond 32 bits come back as they went in.
  HistoryEntry odd{"Abc123_-xyz", std::string("caf\xC3\xA9 \xFF\x00 end", 12), "video/webm", "",
                   int64_t{5} << 32, "/home/u/Videos/caf\xC3\xA9.webm", 1'800'000'000,
                   "https://elsewhere.example/clip.m3u8?x=1&y=2"};
  ASSERT_TRUE(history::record(entry("Abc123_-xyz", "first time", 1000)));
  ASSERT_TRUE(history::record(odd));
  ASSERT_TRUE(history::record(entry("other", "another video", 3000)));
  EXPECT_EQ(history::find("Abc123_-xyz"), odd);
  EXPECT_EQ(history::find("other")->title, "another video");
  EXPECT_EQ(history::find("abc123_-xyz"), std::nullopt) << "ids keep their case";
  EXPECT_EQ(history::find("missing"), std::nullopt);
  EXPECT_EQ(history::contains({"other", "missing", "Abc123_-xyz", ""}),
            (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(titles_of(history::list()),
            (std::vector<std::string>{odd.title, "another video", "first time"}));
}

TEST_F(HistoryTest, TheListIsNewestFirstAndRowsOfOneTimeKeepTheirOrderOfRecording) {
  ASSERT_TRUE(history::record(entry("a", "middle", 200)));
  ASSERT_TRUE(history::record(entry("b", "oldest", 100)));
  ASSERT_TRUE(history::record(entry("c", "newest, recorded first", 300)));
  ASSERT_TRUE(history::record(entry("d", "newest, recorded last", 300)));
  EXPECT_EQ(titles_of(history::list()),
            (std::vector<std::string>{"newest, recorded last", "newest, recorded first", "middle",
                                      "oldest"}));
}

// A batch (what one tick of a run saw end) is one transaction, and each of its rows reaches the
// title index under its own row: the index's rowid follows each insert, not the last.
TEST_F(HistoryTest, ABatchKeepsItsOrderAndIndexesEveryTitle) {
  ASSERT_TRUE(history::record_all({}));
  ASSERT_TRUE(history::record(entry("a", "harbour lights", 100)));
  ASSERT_TRUE(history::record_all({entry("b", "plum cake", 200), entry("c", "night train", 200),
                                   entry("d", "harbour at dawn", 200)}));
  EXPECT_EQ(titles_of(history::list()),
            (std::vector<std::string>{"harbour at dawn", "night train", "plum cake", "harbour lights"}));
  for (const history::Search search : {history::Search::automatic, history::Search::like}) {
    EXPECT_EQ(titles_of(history::list("harbour", search)),
              (std::vector<std::string>{"harbour at dawn", "harbour lights"}));
    EXPECT_EQ(titles_of(history::list("train", search)), (std::vector<std::string>{"night train"}));
  }
  EXPECT_EQ(history::find("c")->path, "/v/night train.mp4");
}

struct KeywordRow {
  const char* name;
  const char* keyword;
  history::Search search;
  std::vector<std::string> titles;  // newest first
};

void PrintTo(const KeywordRow& row, std::ostream* out) { *out << row.name; }

class HistoryKeywordTest : public HistoryTest, public ::testing::WithParamInterface<KeywordRow> {};

TEST_P(HistoryKeywordTest, FiltersByTitle) {
  if (GetParam().search == history::Search::automatic && !history::full_text_search_available())
    GTEST_SKIP() << "this SQLite has no full-text search";
  int64_t time = 0;
  for (const char* title : {"Harbour Lights   Fog Horns", "100% Pure Jazz", "snake_case tutorial",
                            "Back\\slash blues", "Do Not Disturb", "harbourside walk"})
  {
    ++time;
    ASSERT_TRUE(history::record(entry("id" + std::to_string(time), title, time)));
  }
  EXPECT_EQ(titles_of(history::list(GetParam().keyword, GetParam().search)), GetParam().titles);
}

using history::Search;
INSTANTIATE_TEST_SUITE_P(
    Keywords, HistoryKeywordTest,
    ::testing::Values(
        // Full-text search: words and the starts of words, any case, every word must be there.
        KeywordRow{"WordStart", "harb", Search::automatic, {"harbourside walk", "Harbour Lights   Fog Horns"}},
        KeywordRow{"EveryWord", "fog HARBOUR", Search::automatic, {"Harbour Lights   Fog Horns"}},
        KeywordRow{"NotAWordStart", "arbour", Search::automatic, {}},
        // The index's own operators and quotes typed by a user are words like any other.
        KeywordRow{"OperatorWord", "NOT", Search::automatic, {"Do Not Disturb"}},
        KeywordRow{"Quote", "\"jazz", Search::automatic, {"100% Pure Jazz"}},
        KeywordRow{"Star", "pure*", Search::automatic, {"100% Pure Jazz"}},
        // Only punctuation: the index can't read it, the plain search still looks for it.
        KeywordRow{"OnlyPunctuation", "%", Search::automatic, {"100% Pure Jazz"}},
        KeywordRow{"Blank", "  ", Search::automatic,
                   {"harbourside walk", "Do Not Disturb", "Back\\slash blues", "snake_case tutorial",
                    "100% Pure Jazz", "Harbour Lights   Fog Horns"}},
        // The plain search: the text anywhere, ASCII case ignored, wildcards taken literally.
        KeywordRow{"Anywhere", "ARBOUR", Search::like, {"harbourside walk", "Harbour Lights   Fog Horns"}},
        KeywordRow{"Percent", "%", Search::like, {"100% Pure Jazz"}},
        KeywordRow{"Underscore", "e_c", Search::like, {"snake_case tutorial"}},
        KeywordRow{"Backslash", "k\\s", Search::like, {"Back\\slash blues"}},
        KeywordRow{"PaddedKeyword", "  jazz ", Search::like, {"100% Pure Jazz"}},
        KeywordRow{"SqlText", "'; DROP TABLE history; --", Search::like, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTest, AnOlderStoreGainsTheTableAndNothingElseChanges) {
  {
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->write_string("dllist", "Abc\r\nDef\r\n"));
    ASSERT_TRUE(key->write_integer("maxdls", 7));
  }
  const char* kValues = "SELECT key, name, type, data FROM registry_values ORDER BY key, name";
  const char* kSchema = "SELECT type, name, sql FROM sqlite_master ORDER BY name";
  const std::string values = dump(config_.database(), kValues);
  const std::string schema = dump(config_.database(), kSchema);
  ASSERT_EQ(schema.find("history"), std::string::npos);

  EXPECT_TRUE(history::list().empty());
  EXPECT_EQ(dump(config_.database(), kValues), values);
  const std::string grown = dump(config_.database(), kSchema);
  // Every earlier line of the schema is still there, word for word.
  std::size_t at = 0;
  for (std::size_t end = schema.find('\n'); end != std::string::npos; end = schema.find('\n', at = end + 1))
    EXPECT_NE(grown.find(schema.substr(at, end - at)), std::string::npos) << schema.substr(at, end - at);
  EXPECT_NE(grown.find("CREATE TABLE history("), std::string::npos);
  ASSERT_TRUE(history::record(entry("x", "now kept", 1)));
  EXPECT_EQ(history::find("x")->title, "now kept");
}

// A history of a program that kept no addresses: its rows stay, read with no address, and the
// next record keeps one.
TEST_F(HistoryTest, AnOlderHistoryGainsTheAddressColumnAndKeepsItsRows) {
  ASSERT_TRUE(history::record(entry("old", "Kept before", 5)));
  EXPECT_EQ(dump(config_.database(), "ALTER TABLE history DROP COLUMN address"), "");
  ASSERT_EQ(dump(config_.database(), "SELECT name FROM pragma_table_info('history') WHERE name = 'address'"), "");

  EXPECT_EQ(history::find("old"), entry("old", "Kept before", 5));
  HistoryEntry elsewhere = entry("u0123456789abcdef", "Clip", 6);
  elsewhere.address = "http://elsewhere.example/media/clip.mp4";
  ASSERT_TRUE(history::record(elsewhere));
  EXPECT_EQ(history::find("u0123456789abcdef"), elsewhere);
  EXPECT_EQ(titles_of(history::list()), (std::vector<std::string>{"Clip", "Kept before"}));
}

TEST_F(HistoryTest, ATitleIndexMadeLaterHoldsTheRowsRecordedBeforeIt) {
  if (!history::full_text_search_available()) GTEST_SKIP() << "this SQLite has no full-text search";
  ASSERT_TRUE(history::record(entry("a", "Harbour Lights", 1)));
  // As a store written by a library without full-text search has it.
  EXPECT_EQ(dump(config_.database(), "DROP TABLE history_titles"), "");
  ASSERT_EQ(dump(config_.database(), "SELECT name FROM sqlite_master WHERE name = 'history_titles'"), "");
  EXPECT_EQ(titles_of(history::list("harbour")), std::vector<std::string>{"Harbour Lights"});
}

TEST_F(HistoryTest, AStoreThatCantBeOpenedGivesAReasonAndNothingElse) {
  // The configuration folder is a file: no database can be made under it.
  std::filesystem::create_directories(config_.folder());
  std::ofstream(config_.folder() / "Talvik") << "not a folder";
  std::string why;
  EXPECT_FALSE(history::record(entry("a", "t", 1), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(history::find("a"), std::nullopt);
  EXPECT_TRUE(history::list().empty());
  EXPECT_EQ(history::contains({"a"}), std::vector<bool>{false});
}

}  // namespace
}  // namespace zephyra

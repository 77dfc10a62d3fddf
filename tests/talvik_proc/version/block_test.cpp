// The version block: queries, the first-translation rule, and malformed blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program/version_resource.h"
#include "talvik_proc/exe_version.h"
#include "talvik_proc/version/version_block_writer.h"

namespace zephyra {
namespace {

// The first argument lands in the low 16 bits and the second in the high 16. Stored low byte
// first, this entry reads 09 04 E4 04 in the block, while its string table is keyed 040904E4,
// language first.
constexpr uint32_t us_ansi = translation_entry(0x0409, 0x04E4);
constexpr uint32_t german_unicode = translation_entry(0x0407, 0x04B0);

// Uses EXPECT_TRUE because gtest's ASSERT macros do not compile in a function that returns a
// value. If building fails, the failure is recorded here and the caller goes on with an empty
// block.
std::string block_of(const VersionBlockContent& content) {
  auto block = build_version_block(content);
  EXPECT_TRUE(block.has_value());
  return block.value_or("");
}

// The program's own layout: one translation, FileVersion and ProductVersion.
std::string program_block() {
  // The field offsets further down are counted from exactly this content. A second translation or
  // another key order would move them, and the malformed rows would then damage the wrong bytes.
  return block_of({{us_ansi},
                   {{"040904E4", {{"FileVersion", "1.1.2.7"}, {"ProductVersion", "1.0.0.0"}}}}});
}

// Keeps "not found" (nullopt) apart from "found but empty" (an empty string). The result owns its
// text, so it stays usable when the block was a temporary in the same expression.
std::optional<std::string> query(const std::string& block, const std::string& path) {
  std::string_view value;
  if (!query_version_value(block, path, value)) return std::nullopt;
  return std::string(value);
}

TEST(VersionQuery, TranslationIsTheRawTable) {
  std::string block = block_of({{us_ansi, german_unicode}, {}});
  EXPECT_EQ(query(block, "\\VarFileInfo\\Translation"),
            std::string("\x09\x04\xE4\x04\x07\x04\xB0\x04", 8));
  // A block without translations still answers this path: the value is found with length 0, so an
  // empty string is expected, not nullopt.
  EXPECT_EQ(query(block_of({{}, {}}), "\\VarFileInfo\\Translation"), std::string());
}

TEST(VersionQuery, Paths) {
  struct Row {
    std::string path;
    std::optional<std::string> expected;
  };
  // A path must match exactly: leading backslash, no trailing one, upper-case key, and a full path
  // down to a value. Stopping at a table or at the root finds nothing.
  const std::vector<Row> rows = {
      {"\\StringFileInfo\\040904E4\\FileVersion", "1.1.2.7"},
      {"\\StringFileInfo\\040904E4\\ProductVersion", "1.0.0.0"},
      {"\\StringFileInfo\\040904E4\\CompanyName", std::nullopt},
      {"\\StringFileInfo\\040704B0\\FileVersion", std::nullopt},
      {"\\StringFileInfo\\040904e4\\FileVersion", std::nullopt},
      {"\\StringFileInfo\\040904E4", std::nullopt},
      {"\\StringFileInfo\\040904E4\\FileVersion\\", std::nullopt},
      {"StringFileInfo\\040904E4\\FileVersion", std::nullopt},
      {"\\VarFileInfo\\Translation\\", std::nullopt},
      {"\\VarFileInfo", std::nullopt},
      {"\\", std::nullopt},
      {"", std::nullopt},
  };
  const std::string block = program_block();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(query(block, row.path), row.expected);
  }
}

TEST(VersionQuery, StringEndsAtItsZeroByte) {
  // The explicit length 8 (3 + 1 + 4 characters) carries the zero byte and "junk" into the block.
  // Built from the bare literal, the string would already end at "1.2" and the test would prove
  // nothing.
  std::string block =
      block_of({{us_ansi}, {{"040904E4", {{"FileVersion", std::string("1.2\0junk", 8)}}}}});
  EXPECT_EQ(query(block, "\\StringFileInfo\\040904E4\\FileVersion"), "1.2");
}

TEST(VersionQueryPath, FourUpperCaseDigitsEach) {
  EXPECT_EQ(file_version_query_path(0x0409, 0x04E4), "\\StringFileInfo\\040904E4\\FileVersion");
  // Each number is padded to four digits on its own. Without the padding, 0x0007 and 0xABCD would
  // give 7ABCD, which matches no eight-digit key.
  EXPECT_EQ(file_version_query_path(0x0007, 0xABCD), "\\StringFileInfo\\0007ABCD\\FileVersion");
  EXPECT_EQ(file_version_query_path(0, 0), "\\StringFileInfo\\00000000\\FileVersion");
  EXPECT_EQ(file_version_query_path(0xFFFF, 0xFFFF), "\\StringFileInfo\\FFFFFFFF\\FileVersion");
}

// The first translation alone selects the table, whatever order the tables are stored in, and
// there is no fallback to a later translation. A missing table, a missing FileVersion and an empty
// one all give the same empty string.
TEST(FileVersionInBlock, FirstTranslationOnly) {
  struct Row {
    std::string name;
    VersionBlockContent content;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"program layout",
       {{us_ansi}, {{"040904E4", {{"FileVersion", "1.1.2.7"}, {"ProductVersion", "1.0.0.0"}}}}},
       "1.1.2.7"},
      {"text kept as stored",
       {{us_ansi}, {{"040904E4", {{"FileVersion", "01.1.2.7 beta "}}}}},
       "01.1.2.7 beta "},
      {"language low, code page high",
       {{german_unicode}, {{"040904E4", {{"FileVersion", "wrong"}}},
                           {"040704B0", {{"FileVersion", "2.5"}}}}},
       "2.5"},
      {"first lacks FileVersion, second has it",
       {{us_ansi, german_unicode},
        {{"040904E4", {{"ProductVersion", "1.0.0.0"}}}, {"040704B0", {{"FileVersion", "3.0"}}}}},
       ""},
      {"first has no table, second has",
       {{us_ansi, german_unicode}, {{"040704B0", {{"FileVersion", "3.0"}}}}},
       ""},
      {"first translation wins over a later one",
       {{german_unicode, us_ansi},
        {{"040904E4", {{"FileVersion", "1.0"}}}, {"040704B0", {{"FileVersion", "2.0"}}}}},
       "2.0"},
      {"table key in lower case",
       {{us_ansi}, {{"040904e4", {{"FileVersion", "1.1.2.7"}}}}},
       ""},
      {"only ProductVersion", {{us_ansi}, {{"040904E4", {{"ProductVersion", "1.0.0.0"}}}}}, ""},
      {"empty translation table", {{}, {{"040904E4", {{"FileVersion", "1.1.2.7"}}}}}, ""},
      {"empty FileVersion", {{us_ansi}, {{"040904E4", {{"FileVersion", ""}}}}}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(file_version_in_block(block_of(row.content)), row.expected);
  }
}

// Writes the low byte first, so 0xFFFE becomes FE FF. Indexing is unchecked: both at and at + 1
// must lie inside the block.
void set_u16(std::string& block, std::size_t at, uint16_t v) {
  block[at] = static_cast<char>(v & 0xFF);
  block[at + 1] = static_cast<char>(v >> 8);
}

// The low half goes first, so a size of 11 is stored as 0B 00 00 00. Four bytes from at must
// exist.
void set_u32(std::string& block, std::size_t at, uint32_t v) {
  set_u16(block, at, static_cast<uint16_t>(v & 0xFFFF));
  set_u16(block, at + 2, static_cast<uint16_t>(v >> 16));
}

// Where the fields of program_block() lie.
constexpr std::size_t size_at = 8;
// The header takes 12 bytes and the single 4-byte translation follows, so the tables begin at 12 +
// 4 = 16.
constexpr std::size_t table_count_at = 16;
constexpr std::size_t key_at = 18;               // u16 length, 8 digits, zero
// The key record is 2 length bytes, 8 digits and a zero, 11 bytes in all: 18 + 11 = 29. The first
// pair's name length then follows at 31.
constexpr std::size_t pair_count_at = key_at + 11;
constexpr std::size_t name_at = pair_count_at + 2;  // "FileVersion"

// Each row damages one field of a fresh block, and every path must then fail, even one whose own
// bytes are intact. Overwriting the last byte harms only the ProductVersion value, yet the
// Translation query must fail too, so the whole block has to be checked before any answer is
// given.
TEST(VersionQuery, MalformedBlocksFail) {
  struct Row {
    std::string name;
    std::function<void(std::string&)> change;
    bool valid;
  };
  const std::vector<Row> rows = {
      {"unchanged", [](std::string&) {}, true},
      {"padding after the size", [](std::string& b) { b.append(16, '\0'); }, true},
      {"empty", [](std::string& b) { b.clear(); }, false},
      {"header cut", [](std::string& b) { b.resize(11); }, false},
      {"bad magic", [](std::string& b) { b[0] = 'X'; }, false},
      {"other layout", [](std::string& b) { set_u16(b, 4, 2); }, false},
      {"size below the header", [](std::string& b) { set_u32(b, size_at, 11); }, false},
      {"size past the bytes",
       [](std::string& b) { set_u32(b, size_at, static_cast<uint32_t>(b.size() + 1)); }, false},
      {"size cuts the tables",
       [](std::string& b) { set_u32(b, size_at, static_cast<uint32_t>(b.size() - 1)); }, false},
      {"largest size", [](std::string& b) { set_u32(b, size_at, 0xFFFFFFFF); }, false},
      {"translation count past the end", [](std::string& b) { set_u16(b, 6, 0xFFFF); }, false},
      {"table count past the end", [](std::string& b) { set_u16(b, table_count_at, 2); }, false},
      {"key length past the end", [](std::string& b) { set_u16(b, key_at, 0xFFFF); }, false},
      {"key not hex", [](std::string& b) { b[key_at + 2] = 'G'; }, false},
      {"key without its zero", [](std::string& b) { b[key_at + 10] = 'x'; }, false},
      {"pair count past the end", [](std::string& b) { set_u16(b, pair_count_at, 3); }, false},
      {"name length past the end", [](std::string& b) { set_u16(b, name_at, 0xFFFF); }, false},
      {"value without its zero", [](std::string& b) { b.back() = 'x'; }, false},
  };
  const std::vector<std::string> paths = {"\\VarFileInfo\\Translation",
                                          "\\StringFileInfo\\040904E4\\FileVersion",
                                          "\\StringFileInfo\\040904E4\\ProductVersion"};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Built anew for each row, so that one row's damage cannot hide what the next row tests.
    std::string block = program_block();
    row.change(block);
    for (const auto& path : paths) {
      SCOPED_TRACE(path);
      EXPECT_EQ(query(block, path).has_value(), row.valid);
    }
    // The caller sees damage only as an empty version, the same result as for a block that has no
    // FileVersion.
    EXPECT_EQ(file_version_in_block(block), row.valid ? "1.1.2.7" : "");
  }
}

// Every cut of a valid block is malformed: its size field claims more than is held.
TEST(VersionQuery, EveryTruncationFails) {
  // The loop runs from 0 to one byte short of the whole, so it passes through the header, the
  // translation, the key and both pairs, and ends with just the final zero byte missing.
  const std::string whole = program_block();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    // A copy of exactly that length, so the sanitizer sees any read past it.
    const std::string cut = whole.substr(0, length);
    std::string_view value;
    // Only the return value is checked; value is not read after a failed query.
    EXPECT_FALSE(query_version_value(cut, "\\VarFileInfo\\Translation", value));
    EXPECT_FALSE(query_version_value(cut, "\\StringFileInfo\\040904E4\\ProductVersion", value));
  }
}

// Each case breaks one limit of the layout: a key of four digits instead of eight, then a name, a
// value and a translation count of 70000, above the 65535 that a 16-bit field can hold.
TEST(BuildVersionBlock, RejectsWhatItsFieldsCannotHold) {
  EXPECT_FALSE(build_version_block({{us_ansi}, {{"0409", {}}}}));
  EXPECT_FALSE(build_version_block({{us_ansi}, {{"040904E4", {{std::string(70000, 'n'), "1"}}}}}));
  EXPECT_FALSE(
      build_version_block({{us_ansi}, {{"040904E4", {{"FileVersion", std::string(70000, 'v')}}}}}));
  EXPECT_FALSE(build_version_block({std::vector<uint32_t>(70000, us_ansi), {}}));
}

}  // namespace
}  // namespace zephyra

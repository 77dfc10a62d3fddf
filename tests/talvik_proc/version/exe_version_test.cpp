// Versions read from program files on disk: built fixtures, the test program itself, damaged
// copies, and a file replaced between two calls.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "build_config.h"
#include "platform/program/self_path.h"
#include "platform/program/version_resource.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "talvik_proc/exe_version.h"
#include "talvik_proc/version/version_block_writer.h"

namespace zephyra {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// No version is an empty string whatever the cause: no usable entry in the file, an absent path,
// an empty path or a folder. Callers cannot tell these apart.
TEST(ExeVersionOf, Fixtures) {
  struct Row {
    std::string file;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {VERSION_FIXTURE_DEFAULT, "1.1.2.7"},
      {VERSION_FIXTURE_OTHER, "2.0.0.1"},
      {VERSION_FIXTURE_FIRST_LACKS, ""},
      {VERSION_FIXTURE_NONE, ""},
      {"/nonexistent/zephyra", ""},
      {"", ""},
      {"/", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(exe_version_of(row.file), row.expected);
  }
}

// The block is filled beforehand to show that a failed read leaves the caller's string as it was.
TEST(VersionInfo, NoSectionMeansSizeZero) {
  EXPECT_EQ(version_info_size(VERSION_FIXTURE_NONE), 0u);
  std::string block = "untouched";
  EXPECT_FALSE(version_info(VERSION_FIXTURE_NONE, block));
  EXPECT_EQ(block, "untouched");
}

// Uses the fixture whose version comes out empty, which shows that the block is still read in
// full. Both its translations are there, and only the lookup of FileVersion finds nothing.
TEST(VersionInfo, SizeMatchesTheBlockRead) {
  std::string block;
  ASSERT_TRUE(version_info(VERSION_FIXTURE_FIRST_LACKS, block));
  EXPECT_EQ(version_info_size(VERSION_FIXTURE_FIRST_LACKS), block.size());
  std::string_view table;
  ASSERT_TRUE(query_version_value(block, "\\VarFileInfo\\Translation", table));
  EXPECT_EQ(table, std::string_view("\x09\x04\xE4\x04\x07\x04\xB0\x04", 8));
}

// The build writes the same bytes as build_version_block, from the project version.
TEST(ExeVersion, ReadsTheRunningProgramFile) {
  EXPECT_EQ(exe_version(), ZEPHYRA_VERSION);
  // Pinned as a literal beside the build's own value, so a change of the project version has to be
  // made here as well.
  EXPECT_EQ(exe_version(), "1.1.2.7");
  std::string block;
  ASSERT_TRUE(version_info(program_file_path(), block));
  auto expected = build_version_block(
      {{translation_entry(0x0409, 0x04E4)},
       {{"040904E4", {{"FileVersion", ZEPHYRA_VERSION}, {"ProductVersion", "1.0.0.0"}}}}});
  ASSERT_TRUE(expected);
  // Only the leading bytes are compared, since the section may be longer than the block in it. If
  // it were shorter, substr would return fewer bytes and the comparison would fail without
  // throwing.
  EXPECT_EQ(block.substr(0, expected->size()), *expected);
}

// One path gets different contents in turn, so a result remembered by path would show up at the
// second check. The return to the first fixture shows that the empty answer is not kept either.
TEST(ExeVersionOf, ReadsTheFileAnewOnEveryCall) {
  TempDir dir;
  const std::string copy = dir.file("zephyra");
  write_file(copy, read_file(VERSION_FIXTURE_DEFAULT));
  EXPECT_EQ(exe_version_of(copy), "1.1.2.7");
  write_file(copy, read_file(VERSION_FIXTURE_OTHER));
  EXPECT_EQ(exe_version_of(copy), "2.0.0.1");
  write_file(copy, read_file(VERSION_FIXTURE_NONE));
  EXPECT_EQ(exe_version_of(copy), "");
  write_file(copy, read_file(VERSION_FIXTURE_DEFAULT));
  EXPECT_EQ(exe_version_of(copy), "1.1.2.7");
}

// Linux appends " (deleted)" to the target of a running program's link once its file has been
// removed or replaced. The suffix is dropped to reach the new file, unless a file really bears
// that name or nothing would be left of the path.
TEST(ProgramFileOnDisk, ReplacedFileIsReadAtItsPath) {
  TempDir dir;
  const std::string kept = dir.file("named (deleted)");
  // The file must exist before the rows run, since its existence is what tells a real name from
  // the added suffix.
  write_file(kept, "x");
  struct Row {
    std::string link_target;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"/opt/zephyra/zephyra (deleted)", "/opt/zephyra/zephyra"},
      {"/opt/zephyra/zephyra", "/opt/zephyra/zephyra"},
      {kept, kept},
      {" (deleted)", " (deleted)"},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.link_target);
    EXPECT_EQ(program_file_on_disk(row.link_target), row.expected);
  }
}

TEST(ExeVersionOf, TruncatedFilesHaveNoVersion) {
  const std::string whole = read_file(VERSION_FIXTURE_DEFAULT);
  // Guarantees that every fixed length below is a real cut and that the subtractions from the size
  // cannot wrap.
  ASSERT_GT(whole.size(), 4096u);
  TempDir dir;
  const std::string copy = dir.file("cut");
  // The lengths fall inside and just after the 4-byte magic, around the 64-byte ELF header, and
  // near the end. The last two rely on the file ending with bytes the reader needs, as when the
  // section header table comes last.
  for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{63},
                             std::size_t{64}, std::size_t{65}, whole.size() / 2,
                             whole.size() - sizeof(Elf64_Shdr), whole.size() - 1}) {
    SCOPED_TRACE(length);
    write_file(copy, whole.substr(0, length));
    EXPECT_EQ(version_info_size(copy), 0u);
    EXPECT_EQ(exe_version_of(copy), "");
  }
}

// Header fields of the copy, found the way a reader finds them.
struct ElfFields {
  Elf64_Ehdr header{};
  std::size_t version_header_at = 0;  // file offset of the version section's header
};

// Does no bounds checks, so it is only for an intact fixture. Structures are copied with memcpy
// because an offset into the string need not be aligned for them. If the section is not found,
// version_header_at stays 0, which cannot be a section header because the ELF header lies there.
ElfFields elf_fields(const std::string& file) {
  ElfFields f;
  std::memcpy(&f.header, file.data(), sizeof f.header);
  Elf64_Shdr names{};
  std::memcpy(&names, file.data() + f.header.e_shoff + f.header.e_shstrndx * sizeof(Elf64_Shdr),
              sizeof names);
  for (std::size_t i = 0; i < f.header.e_shnum; ++i) {
    std::size_t at = f.header.e_shoff + i * sizeof(Elf64_Shdr);
    Elf64_Shdr sh{};
    std::memcpy(&sh, file.data() + at, sizeof sh);
    // sh_name is an offset into the name table, not a file offset, so the table's own position is
    // added first.
    if (std::strcmp(file.data() + names.sh_offset + sh.sh_name, ".zephyra_version") == 0) {
      f.version_header_at = at;
    }
  }
  return f;
}

// T sets how many bytes are written, so callers name it outright. Deduced from a plain 1 it would
// be int, and setting e_shentsize would also overwrite e_shnum right behind it.
template <typename T>
void patch(std::string& file, std::size_t at, T value) {
  std::memcpy(file.data() + at, &value, sizeof value);
}

TEST(ExeVersionOf, DamagedHeadersHaveNoVersion) {
  const std::string whole = read_file(VERSION_FIXTURE_DEFAULT);
  const ElfFields f = elf_fields(whole);
  // At 0 the section patches below would hit the ELF header instead, and the rows would pass for
  // the wrong reason.
  ASSERT_NE(f.version_header_at, 0u);
  const std::size_t v = f.version_header_at;
  struct Row {
    std::string name;
    std::function<void(std::string&)> change;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"unchanged", [](std::string&) {}, "1.1.2.7"},
      {"not ELF", [](std::string& b) { b[1] = 'X'; }, ""},
      {"32-bit class", [](std::string& b) { b[EI_CLASS] = ELFCLASS32; }, ""},
      {"big-endian", [](std::string& b) { b[EI_DATA] = ELFDATA2MSB; }, ""},
      {"no section table",
       [](std::string& b) { patch<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff), 0); }, ""},
      {"section table past the end",
       [](std::string& b) {
         // This is 2^64 - 9, so adding one 64-byte entry wraps round to 55. A bounds check that
         // simply adds offset and size would accept it.
         patch<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff), ~Elf64_Off{0} - 8);
       },
       ""},
      {"entry size too small",
       [](std::string& b) { patch<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_shentsize), 1); }, ""},
      {"section count past the end",
       [](std::string& b) { patch<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_shnum), 0xFFFE); }, ""},
      {"name table index out of range",
       [&](std::string& b) {
         // Valid indexes end at e_shnum - 1, so this is the first one out of range.
         patch<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_shstrndx), f.header.e_shnum);
       },
       ""},
      {"section data past the end",
       [&](std::string& b) {
         patch<Elf64_Off>(b, v + offsetof(Elf64_Shdr, sh_offset), b.size());
       },
       ""},
      {"section size past the end",
       [&](std::string& b) {
         // With the largest size, offset + size wraps to offset - 1, which looks as if it were
         // inside the file.
         patch<Elf64_Xword>(b, v + offsetof(Elf64_Shdr, sh_size), ~Elf64_Xword{0});
       },
       ""},
      {"section without bytes",
       [&](std::string& b) { patch<Elf64_Word>(b, v + offsetof(Elf64_Shdr, sh_type), SHT_NOBITS); },
       ""},
      {"section name past the name table",
       [&](std::string& b) {
         patch<Elf64_Word>(b, v + offsetof(Elf64_Shdr, sh_name), 0xFFFFFFF0);
       },
       ""},
      {"section bytes malformed",
       [&](std::string& b) {
         Elf64_Shdr sh{};
         std::memcpy(&sh, b.data() + v, sizeof sh);
         // Spoils the first byte of the block's magic. The ELF structure stays intact and the
         // section is still found, so the refusal has to come from the block check.
         b[sh.sh_offset] = 'X';
       },
       ""},
  };
  TempDir dir;
  const std::string copy = dir.file("damaged");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new copy for each row keeps the damage to one field at a time.
    std::string bytes = whole;
    row.change(bytes);
    write_file(copy, bytes);
    EXPECT_EQ(exe_version_of(copy), row.expected);
  }
}

}  // namespace
}  // namespace zephyra

/*
 * Answers version queries from a block kept in a named section of an ELF file. version_info()
 * finds the section through the section headers and copies its bytes out unchecked;
 * query_version_value() parses the block afresh on each call and follows a backslash path to one
 * value. That value is a view into the caller's block, so the string must stay alive and unchanged
 * while the value is used.
 */
#include "platform/program/version_resource.h"

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "text/hex.h"

namespace zephyra {
namespace {

constexpr std::string_view block_magic = "ZVER";
constexpr uint16_t block_layout = 1;
// Magic 4, layout 2, translation count 2 and block size 4 bytes.
constexpr std::size_t header_size = 12;

// ---- The block ---------------------------------------------------------------------------------

// Reads little-endian fields off a byte range; every read checks the bounds first.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::string_view> take(std::size_t count) {
    // Compared by subtraction because pos_ never passes the end, while pos_ + count could
    // overflow. A refused take leaves pos_ where it was.
    if (count > bytes_.size() - pos_) return std::nullopt;
    std::string_view taken = bytes_.substr(pos_, count);
    pos_ += count;
    return taken;
  }
  std::optional<uint16_t> u16() {
    auto b = take(2);
    if (!b) return std::nullopt;
    return static_cast<uint16_t>(byte(*b, 0) | (byte(*b, 1) << 8));
  }
  std::optional<uint32_t> u32() {
    auto b = take(4);
    if (!b) return std::nullopt;
    return byte(*b, 0) | (byte(*b, 1) << 8) | (byte(*b, 2) << 16) | (byte(*b, 3) << 24);
  }
  // u16 length, the bytes, a zero byte.
  std::optional<std::string_view> str() {
    // The bytes 03 00 'a' 'b' 'c' 00 give "abc" and use up six; an empty string is a zero length
    // followed by the zero byte.
    auto length = u16();
    if (!length) return std::nullopt;
    auto text = take(*length);
    auto zero = take(1);
    if (!text || !zero || (*zero)[0] != '\0') return std::nullopt;
    return text;
  }

 private:
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended, and the
  // uint32_t result makes the shift by 24 well defined. The bytes 34 12 read as 0x1234.
  static uint32_t byte(std::string_view b, std::size_t i) {
    return static_cast<unsigned char>(b[i]);
  }
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Holds views into the bytes given to parse_block(), not copies.
struct ParsedTable {
  std::string_view key;
  std::vector<std::pair<std::string_view, std::string_view>> strings;
};

struct ParsedBlock {
  std::string_view translations;
  std::vector<ParsedTable> tables;
};

bool is_table_key(std::string_view key) {
  if (key.size() != 8) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return hex_digit_value(c) >= 0; });
}

// The whole block is checked up front, so a query never answers from a half-valid block.
std::optional<ParsedBlock> parse_block(std::string_view bytes) {
  ByteReader header(bytes);
  auto magic = header.take(block_magic.size());
  auto layout = header.u16();
  auto translation_count = header.u16();
  auto size = header.u32();
  if (!magic || !layout || !translation_count || !size) return std::nullopt;
  if (*magic != block_magic || *layout != block_layout) return std::nullopt;
  // The size counts the header too, and the lower bound keeps the subtraction below from wrapping.
  // It may be less than the bytes given: what follows the block is ignored, and no string inside
  // can reach into it.
  if (*size < header_size || *size > bytes.size()) return std::nullopt;

  ByteReader body(bytes.substr(header_size, *size - header_size));
  ParsedBlock block;
  // Each translation takes 4 bytes, so a count of 2 takes 8.
  auto translations = body.take(std::size_t{4} * *translation_count);
  auto table_count = body.u16();
  if (!translations || !table_count) return std::nullopt;
  block.translations = *translations;
  for (uint16_t t = 0; t < *table_count; ++t) {
    ParsedTable table;
    auto key = body.str();
    auto pair_count = body.u16();
    if (!key || !pair_count || !is_table_key(*key)) return std::nullopt;
    table.key = *key;
    for (uint16_t p = 0; p < *pair_count; ++p) {
      auto name = body.str();
      auto value = body.str();
      if (!name || !value) return std::nullopt;
      table.strings.emplace_back(*name, *value);
    }
    block.tables.push_back(std::move(table));
  }
  return block;
}

// Splits "\a\b\c" into its parts; nothing when the path doesn't start with a backslash.
std::vector<std::string_view> path_parts(std::string_view path) {
  // "\a\b" gives "a" and "b". A trailing backslash adds an empty last part, and "\" alone gives
  // one empty part.
  std::vector<std::string_view> parts;
  if (path.empty() || path[0] != '\\') return parts;
  path.remove_prefix(1);
  while (true) {
    auto slash = path.find('\\');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// ---- The ELF section ---------------------------------------------------------------------------

struct FileRange {
  uint64_t offset = 0;
  uint64_t size = 0;
};

bool fits(uint64_t offset, uint64_t size, uint64_t file_size) {
  // Offsets and sizes come from the file and may be huge, so they are never added. In a file of
  // 100 bytes, offset 90 with size 20 fails because 20 is more than the 10 left.
  return offset <= file_size && size <= file_size - offset;
}

template <typename T>
bool read_at(std::ifstream& in, uint64_t file_size, uint64_t offset, T& out) {
  if (!fits(offset, sizeof(T), file_size)) return false;
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof(T)));
}

// Where the version section lies in the file, found through the section header table and the
// section name table; nothing for anything but a native-endian ELF64 file that has the section.
std::optional<FileRange> find_version_section(std::ifstream& in, uint64_t file_size) {
  Elf64_Ehdr eh{};
  if (!read_at(in, file_size, 0, eh)) return std::nullopt;
  constexpr unsigned char native_data =
      std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  // The headers are read straight into structs without swapping bytes, hence the demand for native
  // order. The entry size may be larger than the struct, but never smaller, which also rules out a
  // division by zero below.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != native_data || eh.e_shoff == 0 ||
      eh.e_shentsize < sizeof(Elf64_Shdr)) {
    return std::nullopt;
  }
  // Entries of the table that lie inside the file; bounding the index by it keeps the sums below
  // from overflowing.
  const uint64_t entries_in_file =
      fits(eh.e_shoff, 0, file_size) ? (file_size - eh.e_shoff) / eh.e_shentsize : 0;
  auto section = [&](uint64_t index, Elf64_Shdr& sh) {
    return index < entries_in_file &&
           read_at(in, file_size, eh.e_shoff + index * eh.e_shentsize, sh);
  };
  // With many sections the count and the name table's index move into section 0.
  Elf64_Shdr first{};
  if (!section(0, first)) return std::nullopt;
  uint64_t count = eh.e_shnum != 0 ? eh.e_shnum : first.sh_size;
  uint64_t names_index = eh.e_shstrndx != SHN_XINDEX ? eh.e_shstrndx : first.sh_link;
  // The names_index test also refuses a count of 0, and the bound on count keeps the loop below
  // within the table.
  if (count > entries_in_file || names_index >= count) {
    return std::nullopt;
  }
  Elf64_Shdr names{};
  if (!section(names_index, names) || names.sh_type == SHT_NOBITS ||
      !fits(names.sh_offset, names.sh_size, file_size)) {
    return std::nullopt;
  }
  // The name must end within the name table, so the zero byte is part of what is compared.
  std::string wanted(version_section_name);
  wanted.push_back('\0');
  std::string name(wanted.size(), '\0');
  for (uint64_t i = 0; i < count; ++i) {
    Elf64_Shdr sh{};
    if (!section(i, sh)) return std::nullopt;
    // Too little room left in the name table means this name can't match, so the section is
    // skipped rather than the file refused. The first test keeps the subtraction from wrapping.
    if (sh.sh_name >= names.sh_size || wanted.size() > names.sh_size - sh.sh_name) continue;
    in.seekg(static_cast<std::streamoff>(names.sh_offset + sh.sh_name));
    if (!in.read(name.data(), static_cast<std::streamsize>(name.size()))) return std::nullopt;
    if (name != wanted) continue;
    // The first section with the name decides: if its bytes are not in the file, no later one is
    // tried.
    if (sh.sh_type == SHT_NOBITS || !fits(sh.sh_offset, sh.sh_size, file_size)) {
      return std::nullopt;
    }
    return FileRange{sh.sh_offset, sh.sh_size};
  }
  return std::nullopt;
}

std::optional<std::string> read_version_section(const std::string& file) {
  if (!files::is_usable_path(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();
  // tellg() gives -1 on failure, so this covers both an error and an empty file.
  if (end <= 0) return std::nullopt;
  auto range = find_version_section(in, static_cast<uint64_t>(end));
  // The upper bound lets version_info_size() return the size in 32 bits without loss; refusing an
  // empty section keeps its 0 for "none".
  if (!range || range->size == 0 || range->size > std::numeric_limits<uint32_t>::max()) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(range->size), '\0');
  in.seekg(static_cast<std::streamoff>(range->offset));
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return bytes;
}

}  // namespace

// Reads the whole section to learn its size and doesn't check that the block is valid.
uint32_t version_info_size(const std::string& file) {
  auto bytes = read_version_section(file);
  return bytes ? static_cast<uint32_t>(bytes->size()) : 0;
}

bool version_info(const std::string& file, std::string& block) {
  auto bytes = read_version_section(file);
  if (!bytes) return false;
  // Reached only after a full read, so on failure the caller's block keeps its old content.
  block = std::move(*bytes);
  return true;
}

bool query_version_value(const std::string& block, const std::string& query_path,
                         std::string_view& value) {
  auto parsed = parse_block(block);
  if (!parsed) return false;
  auto parts = path_parts(query_path);
  if (parts.size() == 2 && parts[0] == "VarFileInfo" && parts[1] == "Translation") {
    // These are the raw 4-byte entries, not text; the caller decodes them.
    value = parsed->translations;
    return true;
  }
  if (parts.size() != 3 || parts[0] != "StringFileInfo") return false;
  for (const auto& table : parsed->tables) {
    // Keys compare with case: "040904b0" does not find a table keyed "040904B0", though both are
    // valid keys. Tables with equal keys are searched in turn, and the first match wins.
    if (table.key != parts[1]) continue;
    for (const auto& [name, text] : table.strings) {
      if (name == parts[2]) {
        // A value ends at its first zero byte even when its stored length goes on; without one it
        // is given whole.
        value = text.substr(0, text.find('\0'));
        return true;
      }
    }
  }
  return false;
}

}  // namespace zephyra

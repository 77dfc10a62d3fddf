// Version blocks written for the tests, in the layout of platform/program/version_resource.h: the
// build writes the program's own in CMake, so the program itself never writes one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/hex.h"

namespace zephyra {

struct VersionString {
  std::string name;
  std::string value;
};

struct VersionStringTable {
  std::string key;  // "LLLLCCCC"
  std::vector<VersionString> strings;
};

struct VersionBlockContent {
  std::vector<uint32_t> translations;
  std::vector<VersionStringTable> tables;
};

constexpr uint32_t translation_entry(uint16_t language, uint16_t code_page) {
  return static_cast<uint32_t>(language) | (static_cast<uint32_t>(code_page) << 16);
}

namespace version_block_writer {

inline void put_u16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

inline void put_u32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline bool put_str(std::string& out, std::string_view text) {
  if (text.size() > std::numeric_limits<uint16_t>::max()) return false;
  put_u16(out, static_cast<uint16_t>(text.size()));
  out.append(text);
  out.push_back('\0');
  return true;
}

}  // namespace version_block_writer

// The block holding `content`; nullopt when a count or a length doesn't fit its field, or a
// table's key is not eight hex digits.
inline std::optional<std::string> build_version_block(const VersionBlockContent& content) {
  using namespace version_block_writer;
  constexpr std::size_t max16 = std::numeric_limits<uint16_t>::max();
  if (content.translations.size() > max16 || content.tables.size() > max16) return std::nullopt;
  std::string out("ZVER");
  put_u16(out, 1);  // the layout
  put_u16(out, static_cast<uint16_t>(content.translations.size()));
  put_u32(out, 0);  // the size, filled in at the end
  for (uint32_t entry : content.translations) put_u32(out, entry);
  put_u16(out, static_cast<uint16_t>(content.tables.size()));
  for (const auto& table : content.tables) {
    const bool hex_key = table.key.size() == 8 && std::all_of(table.key.begin(), table.key.end(),
                                                              [](char c) { return hex_digit_value(c) >= 0; });
    if (!hex_key || table.strings.size() > max16) return std::nullopt;
    put_str(out, table.key);
    put_u16(out, static_cast<uint16_t>(table.strings.size()));
    for (const auto& s : table.strings) {
      if (!put_str(out, s.name) || !put_str(out, s.value)) return std::nullopt;
    }
  }
  if (out.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  std::string size;
  put_u32(size, static_cast<uint32_t>(out.size()));
  out.replace(8, 4, size);
  return out;
}

}  // namespace zephyra

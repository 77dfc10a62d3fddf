// The version resource of a program file: a version block that the build stores in the ELF
// section ".zephyra_version" (see cmake/version_resource.cmake), read from the file on disk on
// every call so that a replaced program file reports its own version.
//
// Block layout, every integer little-endian, no padding:
//   offset 0   4 bytes  magic "ZVER"
//   offset 4   u16      layout version, 1
//   offset 6   u16      translation count T
//   offset 8   u32      block size in bytes, header included; bytes after it are ignored (a
//                       sanitizer may pad the section)
//   offset 12  T x u32  translation entries: language in the low 16 bits, code page in the high
//   then       u16      string table count S
//   then       S string tables, each:
//                string   key: eight hex digits, language then code page, e.g. "040904E4"
//                u16      pair count P
//                P pairs: string name, string value
//   string:    u16 length L, then L bytes, then one zero byte
// A block that breaks any of these rules, or runs past its size, is malformed and every query on it
// fails. The build writes blocks (cmake/version_resource.cmake); the program only reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zephyra {

// Name of the ELF section that holds the block.
inline constexpr std::string_view version_section_name = ".zephyra_version";

// Size in bytes of the file's version block; 0 when it has none or can't be read.
uint32_t version_info_size(const std::string& file);

// Reads the file's version block into `block`; false when it has none or can't be read.
bool version_info(const std::string& file, std::string& block);

// Finds a value in a block. Paths, compared byte for byte:
//   "\VarFileInfo\Translation"   the raw translation table (T x 4 bytes, may be empty)
//   "\StringFileInfo\KEY\Name"   the string named Name in the table keyed KEY, up to its zero byte
// `value` points into `block`. False when the path doesn't exist or the block is malformed.
bool query_version_value(const std::string& block, const std::string& query_path,
                         std::string_view& value);

}  // namespace zephyra

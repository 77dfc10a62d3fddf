#include "talvik_proc/exe_version.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/program/self_path.h"
#include "platform/program/version_resource.h"
#include "platform/log/log.h"

namespace zephyra {

std::string file_version_query_path(uint16_t language, uint16_t code_page) {
  char path[64];
  // Languages such as 0x0409 with code page 0x04B0 give "040904B0". The whole path is 36
  // characters, well inside the buffer.
  std::snprintf(path, sizeof path, "%s%.4X%.4X\\%s%s", "\\StringFileInfo\\",
                static_cast<unsigned>(language), static_cast<unsigned>(code_page), "FileVersion",
                "");
  return path;
}

std::string file_version_in_block(const std::string& block) {
  std::string_view table;
  if (!query_version_value(block, "\\VarFileInfo\\Translation", table) || table.size() < 4) {
    return {};
  }
  // Only the first entry counts: language in its low 16 bits, code page in its high 16.
  auto byte = [&](std::size_t i) {
    // Without the unsigned char step, a byte of 0x80 or more would be sign-extended where char is
    // signed and spoil the number built from it.
    return static_cast<unsigned>(static_cast<unsigned char>(table[i]));
  };
  // Bytes 09 04 make 0x0409 whatever the byte order of the machine.
  auto language = static_cast<uint16_t>(byte(0) | (byte(1) << 8));
  auto code_page = static_cast<uint16_t>(byte(2) | (byte(3) << 8));
  std::string_view value;
  if (!query_version_value(block, file_version_query_path(language, code_page), value)) return {};
  return std::string(value);
}

std::string exe_version_of(const std::string& file) {
  // Every failure, an exception included, means "no version".
  try {
    if (version_info_size(file) == 0) return {};
    std::string block;
    if (!version_info(file, block)) return {};
    return file_version_in_block(block);
  } catch (...) {
    log::swallowed("exe_version: reading the version block");
    return {};
  }
}

std::string program_file_on_disk(const std::string& link_target) {
  constexpr std::string_view deleted = " (deleted)";
  std::error_code error;
  // A file whose real name ends in the suffix still exists, so its path is kept. With the error
  // argument a failed check doesn't throw but counts as "not there".
  if (link_target.size() <= deleted.size() || !link_target.ends_with(deleted) ||
      std::filesystem::exists(link_target, error)) {
    return link_target;
  }
  return link_target.substr(0, link_target.size() - deleted.size());
}

std::string exe_version() {
  try {
    return exe_version_of(program_file_on_disk(program_file_path()));
  } catch (...) {
    log::swallowed("exe_version: the program file");
    return {};
  }
}

}  // namespace zephyra

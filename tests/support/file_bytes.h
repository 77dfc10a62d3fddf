// Reading and writing whole files in tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace zephyra::testing {

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held; a missing folder is not created.
inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace zephyra::testing

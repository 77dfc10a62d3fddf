// What the fuzzers share: the input cut into texts and flags, a scratch folder of the process's
// own for parsers that read files, and a stop for a parser that breaks a promise.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zephyra::fuzz {

[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

inline void require(bool holds, const char* promise) {
  if (!holds) broken(promise);
}

// A folder under the temporary folder, made once per process and left for the system to clear.
inline const std::string& scratch_folder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zephyra-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) broken("a scratch folder can be made");
    return pattern;
  }();
  return folder;
}

// Writes the bytes to a file of the scratch folder and returns its path.
inline std::string scratch_file(const std::string& name, const std::string& bytes) {
  const std::string path = scratch_folder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) broken("a scratch file can be written");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) broken("a scratch file can be written");
  return path;
}

}  // namespace zephyra::fuzz

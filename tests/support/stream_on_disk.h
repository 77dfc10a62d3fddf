// What a download folder holds of one item's stream, while parts are fetched beside its file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace zephyra::testing {

struct StreamOnDisk {
  int64_t file = 0;  // the file itself: the stream's prefix
  int64_t all = 0;   // and what each side file holds beyond it
};

// A part's bytes joined onto the file stay in its side file's size, so only what lies beyond the
// file counts. Looked at again when a join moved the file meanwhile.
inline StreamOnDisk stream_on_disk(const std::string& output) {
  const std::filesystem::path path(output);
  const std::string mark = path.filename().string() + ".part-";
  const auto size_of = [](const std::filesystem::path& p) {
    std::error_code gone;
    const auto size = std::filesystem::file_size(p, gone);
    return gone ? int64_t{0} : static_cast<int64_t>(size);
  };
  for (;;) {
    const int64_t file = size_of(path);
    int64_t beyond = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(mark)) continue;
      const int64_t start = std::stoll(name.substr(mark.size()));
      beyond += std::max<int64_t>(0, start + size_of(entry.path()) - std::max(start, file));
    }
    if (size_of(path) == file) return {file, file + beyond};
  }
}

}  // namespace zephyra::testing

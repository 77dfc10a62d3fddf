/*
 * Names the side files kept next to a download and clears them away again. Removal lists the
 * download's folder and picks files by name alone, so the naming and the matching must keep the
 * same pattern.
 */
#include "talvik_proc/side_files.h"

#include <algorithm>

#include "platform/files/files.h"
#include "talvik_proc/part_names.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/text.h"

namespace zephyra {

namespace {

constexpr std::string_view kPartMark = ".part-";

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string side_file_path(const std::string& path, int64_t start) {
  return path + std::string(kPartMark) + std::to_string(start);
}

bool remove_side_files(const std::string& path, const std::vector<int64_t>& kept) {
  if (path.empty()) return true;
  const std::string folder = folder_of(path);
  const std::string base = base_name(path);
  const std::string prefix = base + std::string(kPartMark);
  bool all = true;
  for (const std::string& name : files::names_in(folder)) {
    // A stream of parts leaves its parts beside the file in the same way.
    if (kept.empty() && is_part_file_name(base, name)) {
      // The removal stands before `&& all`, so one failure does not stop the later files from
      // being removed.
      all = files::remove(folder + "/" + name) && all;
      continue;
    }
    if (!name.starts_with(prefix)) continue;
    // The number must read back exactly as written: "clip.mp4.part-4096" gives 4096 and matches,
    // while "clip.mp4.part-0096" can never equal "96" and stays.
    const auto start = parse_decimal(std::string_view(name).substr(prefix.size()));
    // Only names this program makes: a user's "clip.mp4.part-old" is not ours to remove.
    if (!start || std::to_string(*start) != name.substr(prefix.size())) continue;
    if (std::find(kept.begin(), kept.end(), *start) != kept.end()) continue;
    all = files::remove(folder + "/" + name) && all;
  }
  return all;
}

bool remove_download_files(const std::string& path, const std::string& sidecar) {
  files::remove(path);
  // No `kept` is passed, so part files are matched as well as side files.
  remove_side_files(path);
  files::remove(sidecar);
  return true;
}

}  // namespace zephyra

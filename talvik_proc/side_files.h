// Side files: the parts of a stream fetched ahead of the file, each beside the file until the
// file reaches its start and takes it in. "<file>.part-<start>", so two files of one folder (two
// qualities of one video share a sidecar) never share one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephyra {

std::string side_file_path(const std::string& path, int64_t start);
// Removes the file's side files but those starting at `kept`, and the files of its parts
// (part_names.h) when `kept` is empty; true when none is left behind.
bool remove_side_files(const std::string& path, const std::vector<int64_t>& kept = {});
// A deleted download's files: its output, its side files and parts, and its sidecar. True.
bool remove_download_files(const std::string& path, const std::string& sidecar);

}  // namespace zephyra

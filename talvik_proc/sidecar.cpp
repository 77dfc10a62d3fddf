#include "talvik_proc/sidecar.h"

#include <vector>

#include "platform/files.h"
#include "talvik_proc/text.h"

namespace zephyra {

std::string folder_of(const std::string& path) {
  return find_between_last(path, "/", true, "", false, false, "");
}

std::string extension_of(const std::string& path) {
  return find_between_last(path, "", false, ".", false, false, "");
}

std::string sidecar_path(const std::string& folder, const std::string& id) {
  return folder + "/" + id + ".info";
}

std::optional<SidecarInfo> parse_sidecar(std::string_view text) {
  std::vector<std::string> lines = split_lines(text, 5);
  lines.resize(5);
  const auto total = parse_int64(lines[0], true, 0);
  if (!total) return std::nullopt;
  return SidecarInfo{*total, lines[1], lines[2], lines[3], lines[4]};
}

std::optional<SidecarInfo> read_sidecar(const std::string& sidecar) {
  if (files::is_directory(sidecar)) return std::nullopt;
  const auto text = files::read_all(sidecar);
  if (!text) return std::nullopt;
  return parse_sidecar(*text);
}

std::string format_sidecar(const SidecarInfo& info) {
  std::string text = std::to_string(info.total) + "\r\n" + info.path + "\r\n" + info.name +
                     "\r\n" + info.extension + "\r\n";
  // A line break inside the validator would make it two lines; such a value is no validator.
  if (!info.validator.empty() && info.validator.find_first_of("\r\n") == std::string::npos)
    text += info.validator + "\r\n";
  return text;
}

bool write_sidecar(const std::string& sidecar, const SidecarInfo& info) {
  return files::write_atomically(sidecar, format_sidecar(info));
}

}  // namespace zephyra

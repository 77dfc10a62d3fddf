#include "talvik_proc/sidecar.h"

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

std::optional<int64_t> read_sidecar_size(const std::string& sidecar) {
  auto line = files::read_first_line(sidecar);
  if (!line) return std::nullopt;
  return parse_int64(*line, true, 0);
}

std::string format_sidecar(const SidecarInfo& info) {
  return std::to_string(info.total) + "\r\n" + info.path + "\r\n" + info.name + "\r\n" +
         info.extension + "\r\n";
}

bool write_sidecar(const std::string& sidecar, const SidecarInfo& info) {
  return files::write_atomically(sidecar, format_sidecar(info));
}

}  // namespace zephyra

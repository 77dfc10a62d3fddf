/*
 * Decides from the recorded path, name and total whether the video still has to be fetched. Each
 * early return is one answer, and the finished item is reached only when the others don't apply.
 */
#include "resolve/sidecar_check.h"

#include <optional>

#include "platform/files/files.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/text.h"

namespace zephyra {

SidecarCheck check_sidecar(const std::string& dir, const std::string& id) {
  const auto failure = [](std::string reason) {
    return PageResolution{.save = true, .reason = std::move(reason)};
  };
  const std::string sidecar = sidecar_path(dir, id);
  if (!files::exists(sidecar)) return {};
  // A directory of that name passes the test above, so it is sorted out here and counts as
  // unreadable.
  const auto text = files::is_directory(sidecar) ? std::nullopt : files::read_all(sidecar);
  if (!text) return {false, failure("the video's info file can't be read")};
  const auto info = parse_sidecar(*text);
  // A lone "-" or a number beyond 64 bits.
  if (!info) return {false, failure("the video's info file is damaged")};
  const std::string& path = info->path;
  const std::string& name = info->name;
  // With a total of 1000, a file of 900 bytes goes on to the fetch and one of 1000 is finished.
  if (name.empty() || !files::exists(path) || file_size(path) < info->total)
    return {.own_name = path == dir + "/" + name ? name : std::string()};
  const std::string title = find_between_last(name, ".", true, "", false, false, "");
  return {false, {.item = ItemToAdd{"", folder_of(path), title, info->extension, id, info->total}}};
}

}  // namespace zephyra

// The watch-page resolver. It runs on a resolver thread and lets nothing escape: every failure
// ends the resolution quietly.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "resolve/page_title.h"
#include "resolve/resolver.h"
#include "resolve/stream_map.h"
#include "resolve/utf8.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/text.h"

namespace zephyra {
namespace {

constexpr std::string_view kStreamMapMarker = "url_encoded_fmt_stream_map\": \"";

enum class Outcome { stopped, save };

// Creates the folder when it is missing (one level only) and tells whether it is there now.
bool ensure_save_dir(const std::string& dir) {
  if (files::is_directory(dir)) return true;
  std::error_code ignored;
  std::filesystem::create_directory(dir, ignored);
  return files::is_directory(dir);
}

// The text after the first "?v=" up to the first "&"; empty when the address holds no "?v=".
std::string video_id_of(const std::string& address) {
  const std::string after = find_between(address, "?v=", true, "", false, false, "");
  return find_between(after, "", false, "&", false, false, after);
}

// The first `count` lines; a line ends at CR, LF or CR LF; missing lines read as empty.
std::vector<std::string> first_lines(std::string_view text, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (lines.size() < count && at < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    lines.emplace_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  lines.resize(count);
  return lines;
}

// What the video's sidecar file decides: go on to fetch the page, or end here (saving the list
// only when the sidecar could not be read).
struct SidecarCheck {
  bool go_on = true;
  bool save = false;
};

SidecarCheck check_sidecar(ResolverContext& context, const std::string& dir,
                           const std::string& id) {
  const std::string sidecar = sidecar_path(dir, id);
  if (!files::exists(sidecar)) return {};
  const auto text = files::is_directory(sidecar) ? std::nullopt : files::read_all(sidecar);
  if (!text) return {false, true};
  const auto lines = first_lines(*text, 4);
  const auto recorded = parse_int64(lines[0], true, 0);
  if (!recorded) return {false, true};  // a lone "-" or a number beyond 64 bits
  const std::string& path = lines[1];
  const std::string& name = lines[2];
  if (name.empty() || !files::exists(path) || file_size(path) < *recorded) return {};
  const std::string title = find_between_last(name, ".", true, "", false, false, "");
  context.table.add_download("", folder_of(path), title, lines[3], id, *recorded);
  return {false, false};
}

// Steps from the video id to the queued stream.
Outcome resolve(ResolverContext& context, const std::string& address, bool listing_fallback) {
  const std::string id = video_id_of(address);
  if (!is_safe_video_id(id)) return Outcome::stopped;

  const SidecarCheck sidecar = check_sidecar(context, context.settings.dirtosave(), id);
  if (!sidecar.go_on) return sidecar.save ? Outcome::save : Outcome::stopped;

  Tinetfile record;
  record.url = address;
  fetch_text(record);
  if (!is_valid_utf8(record.content)) record.content.clear();
  const std::string& page = record.content;

  const std::string map = find_between(page, kStreamMapMarker, true, "\"", false, false, "");
  if (map.empty()) {
    if (listing_fallback) scan_page_links(page, context.candidates);
    return Outcome::stopped;
  }

  const std::string title = clean_page_title(page);
  const StreamChoice chosen = select_stream(split_stream_map(map),
                                            context.settings.qualitytosave.load(), probe_size);
  if (chosen.address.empty() || chosen.size <= 0) return Outcome::save;

  const FileNameParts name = fit_file_name(title, extension_from_type(chosen.type));
  context.table.add_download(chosen.address, context.settings.dirtosave(), name.title,
                             name.extension, id, 0);
  return Outcome::save;
}

}  // namespace

bool is_safe_video_id(std::string_view id) {
  for (const char c : id) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    if (!safe) return false;
  }
  return true;
}

void dl_file(ResolverContext& context, const std::string& address, bool listing_fallback,
             bool save_list) {
  try {
    if (!ensure_save_dir(context.settings.dirtosave())) return;
  } catch (...) {
    return;
  }
  Outcome outcome = Outcome::save;
  try {
    outcome = resolve(context, address, listing_fallback);
  } catch (...) {
    outcome = Outcome::save;  // a failure after the save directory still saves the list
  }
  if (outcome != Outcome::save || !save_list || !context.save_download_list) return;
  try {
    context.save_download_list();
  } catch (...) {
    // Saving reports nothing either.
  }
}

}  // namespace zephyra

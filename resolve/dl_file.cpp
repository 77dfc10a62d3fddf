// The watch-page resolver. It runs on a resolver thread and lets nothing escape: every failure
// ends the resolution quietly.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "resolve/page_title.h"
#include "resolve/resolution.h"
#include "resolve/resolver.h"
#include "resolve/stream_map.h"
#include "resolve/stream_probes.h"
#include "resolve/utf8.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/text.h"

namespace zephyra {
namespace {

constexpr std::string_view kStreamMapMarker = "url_encoded_fmt_stream_map\": \"";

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

// What the video's sidecar file decides: go on to fetch the page, or end here with the completed
// item or (when the sidecar could not be read) with the list saved.
struct SidecarCheck {
  bool go_on = true;
  Resolution ends_with{};
};

SidecarCheck check_sidecar(const std::string& dir, const std::string& id) {
  const std::string sidecar = sidecar_path(dir, id);
  if (!files::exists(sidecar)) return {};
  const auto text = files::is_directory(sidecar) ? std::nullopt : files::read_all(sidecar);
  const Resolution unreadable{.save = true};
  if (!text) return {false, unreadable};
  const auto lines = first_lines(*text, 4);
  const auto recorded = parse_int64(lines[0], true, 0);
  if (!recorded) return {false, unreadable};  // a lone "-" or a number beyond 64 bits
  const std::string& path = lines[1];
  const std::string& name = lines[2];
  if (name.empty() || !files::exists(path) || file_size(path) < *recorded) return {};
  const std::string title = find_between_last(name, ".", true, "", false, false, "");
  return {false, {.item = ItemToAdd{"", folder_of(path), title, lines[3], id, *recorded}}};
}

bool stopped(const ResolverContext& context) { return context.stop && context.stop->load(); }

// Steps from the video id to the chosen stream, once the save directory is there. Nothing when
// stopped on the way.
std::optional<Resolution> resolve_steps(ResolverContext& context, const std::string& address,
                                        bool listing_fallback) {
  const std::string id = video_id_of(address);
  if (!is_safe_video_id(id)) return Resolution{};

  const SidecarCheck sidecar = check_sidecar(context.settings.dirtosave(), id);
  if (!sidecar.go_on) return sidecar.ends_with;

  if (stopped(context)) return std::nullopt;
  Tinetfile record;
  record.url = address;
  fetch_text(record);
  if (!is_valid_utf8(record.content)) record.content.clear();
  const std::string& page = record.content;

  const std::string map = find_between(page, kStreamMapMarker, true, "\"", false, false, "");
  if (map.empty()) {
    if (listing_fallback) return Resolution{.listing_page = std::move(record.content)};
    return Resolution{};
  }

  const std::string title = clean_page_title(page);
  const std::vector<StreamParams> streams = split_stream_map(map);
  const auto sizes = probe_all(probed_addresses(streams), probe_size, context.in_flight.probes,
                               context.stop);
  if (!sizes) return std::nullopt;
  const StreamChoice chosen =
      select_probed(streams, context.settings.qualitytosave.load(), *sizes);
  if (chosen.address.empty() || chosen.size <= 0) return Resolution{.save = true};

  const FileNameParts name = fit_file_name(title, extension_from_type(chosen.type));
  return Resolution{
      .item = ItemToAdd{chosen.address, std::nullopt, name.title, name.extension, id, chosen.size},
      .save = true};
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

std::optional<Resolution> resolve_page(ResolverContext& context, const std::string& address,
                                       bool listing_fallback) {
  try {
    if (!ensure_save_dir(context.settings.dirtosave())) return Resolution{};
  } catch (...) {
    return Resolution{};
  }
  try {
    return resolve_steps(context, address, listing_fallback);
  } catch (...) {
    return Resolution{.save = true};  // a failure after the save directory still saves the list
  }
}

void apply_resolution(ResolverContext& context, const Resolution& resolution, bool save_list) {
  bool save = resolution.save;
  try {
    if (const auto& item = resolution.item)
      context.table.add_download(item->url, item->dir.value_or(context.settings.dirtosave()),
                                 item->title, item->extension, item->id, item->size);
    if (resolution.listing_page) scan_page_links(*resolution.listing_page, context.candidates);
  } catch (...) {
    save = true;  // a failure after the save directory still saves the list
  }
  if (!save || !save_list || !context.save_download_list) return;
  try {
    context.save_download_list();
  } catch (...) {
    // Saving reports nothing either.
  }
}

void dl_file(ResolverContext& context, const std::string& address, bool listing_fallback,
             bool save_list) {
  const auto resolution = resolve_page(context, address, listing_fallback);
  if (resolution && !stopped(context)) apply_resolution(context, *resolution, save_list);
}

}  // namespace zephyra

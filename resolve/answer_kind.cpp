/*
 * Decides what an answer is and which extension its media file gets, from two clues: the bare
 * lowered Content-Type and the extension of the address's last path segment. answer_kind trusts a
 * telling type first and lets the extension speak only for a generic one. media_extension goes the
 * other way round, name first and type as the fallback.
 */
#include "resolve/answer_kind.h"

#include <algorithm>
#include <array>

#include "resolve/stream_map.h"
#include "talvik_proc/text.h"
#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra {
namespace {

// Lower case and without the dot: the lookup compares exactly, so callers pass what name_extension
// returns.
constexpr std::array<std::string_view, 24> kMediaExtensions = {
    "mp4", "m4v", "m4a", "mov", "mkv", "mka", "webm", "weba", "avi", "flv", "wmv", "wma",
    "mpg", "mpeg", "ts", "3gp", "ogv", "ogg", "oga", "opus", "mp3", "aac", "flac", "wav"};

bool is_media_extension(std::string_view ext) {
  return std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) != kMediaExtensions.end();
}

// The type without its parameters, lowered.
std::string bare_type(std::string_view content_type) {
  return ascii_lowered(trim(content_type.substr(0, content_type.find(';'))));
}

// An empty type is an answer that came without a Content-Type.
bool is_octet_stream(std::string_view type) {
  return type.empty() || type == "application/octet-stream" || type == "binary/octet-stream";
}

// The path of the address: no scheme, host, query or fragment.
std::string_view path_of(std::string_view address) {
  const std::size_t scheme = address.find("://");
  std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  return slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
}

std::string_view last_segment(std::string_view address) {
  const std::string_view path = path_of(address);
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

std::string name_extension(std::string_view address) {
  const std::string_view name = last_segment(address);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : ascii_lowered(name.substr(dot + 1));
}

std::string name_stem(std::string_view address) {
  const std::string_view name = last_segment(address);
  // Decoded after the cut, so an escaped dot can't move it: "a%2Eb.mp4" gives "a.b". A name
  // without a dot is kept whole.
  return url_decode(name.substr(0, name.rfind('.')));
}

AnswerKind answer_kind(std::string_view content_type, std::string_view address) {
  const std::string type = bare_type(content_type);
  const std::string ext = name_extension(address);
  if (type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" ||
      type == "audio/mpegurl" || type == "audio/x-mpegurl")
    return AnswerKind::hls;
  if (type == "application/dash+xml") return AnswerKind::dash;
  if (type.starts_with("video/") || type.starts_with("audio/")) return AnswerKind::media;
  if (type == "text/html" || type == "application/xhtml+xml") return AnswerKind::page;
  // Plain text may turn out to be a playlist or manifest by its extension, but it is not accepted
  // as media further down, where only an octet stream or a missing type is.
  const bool generic_text = is_octet_stream(type) || type == "text/plain";
  if (generic_text && ext == "m3u8") return AnswerKind::hls;
  if ((generic_text || type == "application/xml" || type == "text/xml") && ext == "mpd")
    return AnswerKind::dash;
  if (is_octet_stream(type) && is_media_extension(ext)) return AnswerKind::media;
  return AnswerKind::none;
}

std::string media_extension(std::string_view content_type, std::string_view address) {
  const std::string ext = name_extension(address);
  if (is_media_extension(ext)) return ext;
  const std::string type = bare_type(content_type);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"video/x-matroska", "mkv"}, {"audio/x-matroska", "mka"}, {"video/quicktime", "mov"},
      {"audio/mpeg", "mp3"},      {"audio/mp4", "m4a"},        {"video/mp2t", "ts"},
      {"audio/webm", "webm"},     {"audio/ogg", "ogg"},        {"video/ogg", "ogv"},
      {"video/x-msvideo", "avi"}, {"audio/aac", "aac"},        {"audio/flac", "flac"}};
  for (const auto& [known, extension] : kTypes)
    if (type == known) return std::string(extension);
  // A type the table lacks goes on by its subtype, "video/mp4" as "mp4"; without a slash, find's
  // npos + 1 wraps to 0 and the whole type is used.
  std::string from_type = type.substr(type.find('/') + 1);
  return extension_from_type(from_type);
}

}  // namespace zephyra

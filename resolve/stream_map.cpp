/*
 * Cuts a stream map into parameter lists, chooses one stream by size or quality word, and turns a
 * media type into a file extension. Splitting leaves the values percent-encoded; select_stream
 * decodes those it uses. It reads the parameters strictly in map order and carries the last
 * address and size along, so a "type" is recorded only when its stream has already been taken.
 */
#include "resolve/stream_map.h"

#include <algorithm>

#include "talvik_proc/text.h"
#include "text/ascii.h"

namespace zephyra {
namespace {

constexpr std::string_view kParamSeparator = "\\u0026";

// Pieces between separators; the piece after the last one counts too. Markers match ignoring case
// like every marker search of the program.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (;;) {
    const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                separator.begin(), separator.end(), same_folded);
    if (at == text.end()) break;
    const auto index = static_cast<std::size_t>(at - text.begin());
    pieces.push_back(text.substr(from, index - from));
    from = index + separator.size();
  }
  // Runs for an empty text too, so an empty map gives one stream holding one parameter with an
  // empty key, which select_stream ignores.
  pieces.push_back(text.substr(from));
  return pieces;
}

StreamParam param_of(std::string_view piece) {
  // Only the first "=" divides: "url=a=b" gives the key "url" and the value "a=b".
  const auto equals = piece.find('=');
  if (equals == std::string_view::npos) return {};
  return {std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))};
}

}  // namespace

std::vector<StreamParams> split_stream_map(std::string_view map) {
  std::vector<StreamParams> streams;
  for (const auto stream : split(map, ",")) {
    StreamParams params;
    for (const auto piece : split(stream, kParamSeparator)) params.push_back(param_of(piece));
    streams.push_back(std::move(params));
  }
  return streams;
}

StreamChoice select_stream(const std::vector<StreamParams>& streams, int32_t quality,
                           const std::function<int64_t(const std::string&)>& probe) {
  StreamChoice chosen;
  std::string last_address;
  int64_t last_size = 0;
  for (const auto& stream : streams) {
    // Starts anew for each stream, so one that is passed over leaves the chosen stream's quality
    // and type alone.
    bool taken = false;
    const auto take = [&] {
      chosen.size = last_size;
      chosen.address = last_address;
      taken = true;
    };
    for (const auto& [key, value] : stream) {
      if (key == "url") {
        last_address = url_decode(value);
        // With sizes 50, 80 and 30, quality 0 takes 50 and then 80, quality 2 takes 50 and then
        // 30, and quality 3 stays at 50, because a non-zero chosen.size closes the first
        // condition.
        last_size = probe(last_address);
        // Strict comparisons: on a tie the stream taken first stays.
        if (chosen.size == 0 || (quality == 0 && last_size > chosen.size) ||
            (quality == 2 && last_size < chosen.size))
          take();
      } else if (key == "quality") {
        if (value == "medium" && quality == 1) take();  // with the address of the last "url" before it
        if (taken) chosen.quality = url_decode(value);
      } else if (key == "type") {
        if (taken) chosen.type = url_decode(value);
      }
    }
  }
  return chosen;
}

std::string extension_from_type(std::string_view type) {
  std::string ext = find_between(type, {.end = ";", .otherwise = type});
  if (ext.empty()) ext = type;
  replace_all(ext, "video/", "", true);
  // Must come before the erasing below, which would turn "x-flv" into "xflv".
  if (ext == "x-flv") ext = "flv";
  std::erase_if(ext, [](char c) { return !is_ascii_alnum(c); });
  if (ext.empty()) ext = "avi";
  return ext;
}

}  // namespace zephyra

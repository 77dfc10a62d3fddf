/*
 * Turns a download's sidecar from text into a SidecarInfo and back. Reading splits the text into
 * five fixed lines and the tagged lines after them: a bad size line rejects the whole text, while
 * a bad tagged line is only skipped. Formatting writes the same layout, so a change in one
 * direction needs the matching change in the other.
 */
#include "talvik_proc/sidecar.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "talvik_proc/text.h"

namespace zephyra {

namespace {

constexpr std::size_t kFixedLines = 5;
// A file has at most this many parts waiting; more lines are no sidecar of ours.
constexpr std::size_t kMaxSegmentLines = 64;
// A stream of parts may have thousands; a text of more lines is no sidecar of ours.
constexpr std::size_t kMaxPartLines = 1 << 18;
constexpr std::string_view kSegmentWord = "segment ";
constexpr std::string_view kPartWord = "part ";

// Takes "TRACK INDEX BYTES" apart at the first two spaces: "1 7 2048" gives track 1, index 7 and
// 2048 bytes. A track other than 0 or 1, or a negative number, yields nothing.
std::optional<SidecarPart> parse_part(std::string_view numbers) {
  const auto first = numbers.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = numbers.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto track = parse_decimal(numbers.substr(0, first));
  const auto index = parse_decimal(numbers.substr(first + 1, second - first - 1));
  const auto bytes = parse_decimal(numbers.substr(second + 1));
  if (!track || !index || !bytes || *track < 0 || *track > 1 || *index < 0 || *bytes < 0) return std::nullopt;
  return SidecarPart{static_cast<int>(*track), *index, *bytes};
}

}  // namespace

// Searching backwards for "/" with no end marker takes all in front of the last one: "/a/b.mp4"
// gives "/a", and a path without "/" gives an empty folder.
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
  std::vector<std::string> lines = split_lines(text, kFixedLines + kMaxSegmentLines + kMaxPartLines);
  const std::vector<std::string> extra(lines.begin() + std::min(lines.size(), kFixedLines), lines.end());
  // Pads a short text with empty lines, so a four-line file reads with an empty validator. The
  // lines beyond five must be copied out before this, as it drops them.
  lines.resize(kFixedLines);
  const auto total = parse_int64(lines[0], true, 0);
  if (!total) return std::nullopt;
  SidecarInfo info{*total, lines[1], lines[2], lines[3], lines[4], {}, {}};
  std::set<std::pair<int, int64_t>> named;
  for (const std::string& line : extra) {
    if (line.starts_with(kPartWord)) {
      const auto part = parse_part(std::string_view(line).substr(kPartWord.size()));
      // The first line for a track and index wins; a repeat is dropped even when its bytes differ.
      if (part && named.insert({part->track, part->index}).second) info.parts.push_back(*part);
      continue;
    }
    if (!line.starts_with(kSegmentWord) || info.segments.size() == kMaxSegmentLines) continue;
    const std::string_view numbers = std::string_view(line).substr(kSegmentWord.size());
    const auto space = numbers.find(' ');
    const auto start = parse_decimal(numbers.substr(0, space));
    const auto held = space == std::string_view::npos ? std::optional<int64_t>(0) : parse_decimal(numbers.substr(space + 1));
    // Starts must be above 0 and rising: after "segment 400 50", a line starting at 400 or 200 is
    // dropped.
    if (start && held && *start > 0 && *held >= 0 && (info.segments.empty() || *start > info.segments.back().start))
      info.segments.push_back({*start, *held});
  }
  return info;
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
  const bool validator = !info.validator.empty() && info.validator.find_first_of("\r\n") == std::string::npos;
  if (validator) text += info.validator + "\r\n";
  if (info.segments.empty() && info.parts.empty()) return text;
  // The fifth line holds its place, so the segments stay after it.
  if (!validator) text += "\r\n";
  // Written in the order given, so the caller must keep them rising by start: 400 before 200 would
  // read back as 400 alone.
  for (const SidecarSegment& part : info.segments)
    text += std::string(kSegmentWord) + std::to_string(part.start) + " " + std::to_string(part.held) + "\r\n";
  for (const SidecarPart& part : info.parts)
    text += std::string(kPartWord) + std::to_string(part.track) + " " + std::to_string(part.index) + " " +
            std::to_string(part.bytes) + "\r\n";
  return text;
}

bool write_sidecar(const std::string& sidecar, const SidecarInfo& info) {
  return files::write_atomically(sidecar, format_sidecar(info));
}

}  // namespace zephyra

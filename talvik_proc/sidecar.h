// The sidecar file beside every download: "<id>.info" with the expected size, the path, the
// display name and the extension, one per line, each ended by CR LF; and, when the server named
// the version of the stream (ETag or Last-Modified), that validator on a fifth line, which
// readers of four lines never look at. While parts of the stream beyond the file wait in side
// files, one line "segment START HELD" each follows the fifth (empty when there is no
// validator), in order of START; readers of five lines never look at them. HELD is how many
// bytes the side file held when the line was written: it only grows after, so a side file
// holding fewer is not the one this program wrote. Lines of older runs ("segment START") read
// with HELD 0. A stream of parts (part_plan.h) names each part whole on disk in a line
// "part TRACK INDEX BYTES" after those, BYTES being what its part file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra {

struct SidecarSegment {
  int64_t start = 0;  // where the part starts in the stream; it ends where the next one starts
  int64_t held = 0;   // bytes its side file held at least
  bool operator==(const SidecarSegment&) const = default;
};

// A part of a stream of parts, whole in its part file (part_names.h).
struct SidecarPart {
  int track = 0;
  int64_t index = 0;  // in the track's list of requests, its init first when it has one
  int64_t bytes = 0;
  bool operator==(const SidecarPart&) const = default;
};

struct SidecarInfo {
  int64_t total = 0;
  std::string path;
  std::string name;
  std::string extension;
  std::string validator;  // empty: none was given, and the file has four lines
  // The parts waiting in side files, by start; the last ends at `total`.
  std::vector<SidecarSegment> segments;
  std::vector<SidecarPart> parts;  // whole parts of a stream of parts; none for a plain download
};

// The folder of a download path: everything before its last "/".
std::string folder_of(const std::string& path);
// The text after the last "." of a path; empty when it holds none.
std::string extension_of(const std::string& path);
std::string sidecar_path(const std::string& folder, const std::string& id);

// Every field of a sidecar's text; nullopt when its first line, the expected size, is not a full
// 64-bit number (a lone "-", or beyond 64 bits). Missing lines read as empty; a line ends at
// CR LF, LF or CR. Segment lines that are not "segment N [H]" with N rising are left out, and so
// are part lines that are not three numbers or name a part twice.
std::optional<SidecarInfo> parse_sidecar(std::string_view text);
// The same from the file; nullopt also when it is missing, unreadable or a folder.
std::optional<SidecarInfo> read_sidecar(const std::string& sidecar);
std::string format_sidecar(const SidecarInfo& info);
bool write_sidecar(const std::string& sidecar, const SidecarInfo& info);

}  // namespace zephyra

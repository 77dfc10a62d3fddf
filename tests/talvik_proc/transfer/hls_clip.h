// A short clip made by the ffmpeg program at test time and cut into HLS's MPEG-TS segments (in
// the clear, or AES-128 with a key of the test's), and the decoded frames' hashes of any file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace zephyra::testing {

inline bool run_ffmpeg(const std::string& arguments) {
  return std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments).c_str()) == 0;
}

// The hash of every decoded frame of the file's video ("v") or audio ("a"), in order; what the
// container says of times is left out, so a remux into another container compares equal.
inline std::vector<std::string> frame_hashes(const std::string& file, const std::string& kind) {
  const std::string command = "ffmpeg -nostdin -v error -i '" + file + "' -map 0:" + kind + " -f framemd5 - 2>/dev/null";
  std::vector<std::string> hashes;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return hashes;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    if (text.empty() || text[0] == '#') continue;
    const auto comma = text.find_last_of(',');
    if (comma == std::string::npos) continue;
    std::string hash = text.substr(comma + 1);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == ' ')) hash.pop_back();
    while (!hash.empty() && hash.front() == ' ') hash.erase(hash.begin());
    hashes.push_back(hash);
  }
  return hashes;
}

struct HlsClip {
  std::vector<std::string> segments;  // the segment files, in order
};

// Three seconds of 320x180 at 25 frames and a tone: H.264 and AAC in MP4. False when ffmpeg fails.
inline bool make_clip(const std::string& file) {
  return run_ffmpeg("-f lavfi -i testsrc=size=320x180:rate=25:duration=3 -f lavfi -i sine=frequency=440:duration=3 "
                    "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -shortest '" + file + "'");
}

// The clip cut at every second into MPEG-TS segments, its packets as they are. `key_file` (16
// bytes) encrypts the segments, each with its sequence number as IV, or with `iv_hex` (32 hex
// digits).
inline HlsClip cut_hls(const std::string& source, const std::string& folder, const std::string& name,
                       const std::string& key_file = "", const std::string& iv_hex = "") {
  HlsClip clip;
  std::string key_option;
  if (!key_file.empty()) {
    const std::string info = folder + "/" + name + ".keyinfo";
    write_file(info, "http://key.invalid/key\n" + key_file + "\n" + (iv_hex.empty() ? "" : iv_hex + "\n"));
    key_option = "-hls_key_info_file '" + info + "' ";
  }
  const std::string playlist = folder + "/" + name + ".m3u8";
  if (!run_ffmpeg("-i '" + source + "' -c copy -f hls -hls_time 1 -hls_list_size 0 " + key_option +
                  "-hls_segment_filename '" + folder + "/" + name + "-%d.ts' '" + playlist + "'"))
    return {};
  std::istringstream lines(read_file(playlist));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') clip.segments.push_back(folder + "/" + line);
  return clip;
}

}  // namespace zephyra::testing

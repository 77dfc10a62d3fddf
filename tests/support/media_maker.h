// Real media for tests, made at test time by the ffmpeg program (a few seconds each, small
// pictures): a clip, its HLS and DASH forms cut from it without re-encoding, and the decoded
// frames of a file as hash lines, so two files' pictures and sounds compare.
#pragma once

#include <string>
#include <vector>

namespace zephyra::testing {

// What a maker made: `path` the file to start from (the clip, the top playlist, the manifest);
// on failure `path` is empty and `error` says why in ffmpeg's own words.
struct MadeMedia {
  std::string path;
  std::string error;
  bool ok() const { return error.empty() && !path.empty(); }
};

enum class ClipCodecs {
  h264_aac,  // "clip.mp4"
  vp9_opus,  // "clip.webm"
};

struct ClipOptions {
  ClipCodecs codecs = ClipCodecs::h264_aac;
  int seconds = 3;
  int width = 320;
  int height = 180;
  // 25 pictures a second (testsrc2) with a keyframe every second, and a 440 Hz tone at 48 kHz.
};

// The clip in `folder`, named by its codecs.
MadeMedia make_clip(const std::string& folder, const ClipOptions& options = {});

struct HlsOptions {
  // A master playlist "master.m3u8" over "v0.m3u8" (the clip's own packets) and "v1.m3u8" (a
  // 160x90 encode); otherwise one media playlist "index.m3u8". Segments of one second.
  bool two_variants = false;
  // Every segment AES-128-CBC under "key.bin" (16 random bytes, made here, named by a relative
  // URI), its IV the media sequence number. FFmpeg 5.1 can't encrypt fMP4: MPEG-TS only.
  bool aes128 = false;
  // fMP4 segments ".m4s" after an init "init.mp4" (EXT-X-MAP) instead of MPEG-TS.
  bool fmp4 = false;
  // All segments in one file, each an EXT-X-BYTERANGE of it.
  bool byte_ranges = false;
};

// The HLS VOD form of an H.264+AAC clip in `folder`, cut without re-encoding. Segments are
// "seg000.ts", "seg001.ts"... ("v0_seg000.ts"... with two variants, ".m4s" for fMP4 after
// "init.mp4" / "v0_init.mp4"); byte ranges cut "all.ts" (or "all.m4s", "v0_all.ts").
MadeMedia make_hls(const std::string& clip, const std::string& folder, const HlsOptions& options = {});

struct DashOptions {
  bool timeline = false;     // SegmentTemplate with a SegmentTimeline, else with $Number$ only
  bool single_file = false;  // each representation one file, its segments byte ranges of it
};

// "manifest.mpd" in `folder`: the clip's video and its audio in adaptation sets of their own,
// segments of one second, cut without re-encoding. Representation 0 is the video, 1 the audio:
// "init-stream0.m4s" then "chunk-stream0-00001.m4s"..., or one file "manifest-stream0.mp4".
MadeMedia make_dash(const std::string& clip, const std::string& folder, const DashOptions& options = {});

// The decoded frames of one kind ('v' pictures, 'a' sounds) of the file, one line each as
// `ffmpeg -f framemd5` writes them (stream, dts, pts, duration, size, hash), its '#' lines left
// out. No stream of that kind: no lines.
struct FrameHashes {
  std::vector<std::string> lines;
  std::string error;  // why ffmpeg could not decode the file; empty when it could
  // Each frame's size and hash without its times: containers start their clocks differently
  // (an fMP4's AAC priming moves the first picture by a frame), the frames stay the same.
  std::vector<std::string> contents() const;
};
FrameHashes framemd5(const std::string& path, char what);

}  // namespace zephyra::testing

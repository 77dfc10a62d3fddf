// One playable file from local media files with FFmpeg's libraries, never re-encoding: the packets
// of the inputs are copied into the container the output's extension names. Reads only local
// files; the network never reaches here.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace zephyra::media {

struct JoinRequest {
  // Each a whole track as one local file: a track's parts laid end to end (MPEG-TS, or fMP4
  // with its init first), or a whole media file. Their streams go into the output together.
  std::vector<std::string> inputs;
  std::string output;  // the final path; its extension names the container
  std::string title;   // the output's title tag; empty: none
  bool audio_only = false;  // only the audio streams are kept
};

struct JoinResult {
  bool ok = false;
  // Why not, in the core's words, naming the part at fault: "no audio stream", "stopped",
  // "the part seg.ts can't be read (...)", "the part seg.ts is damaged", "... is cut short".
  std::string reason;
};

// Writes the joined file under a hidden temporary name beside `output` ("." and its name and
// ".joining", which no download's name can be) and renames it into place only when whole, so a
// kill never leaves a half-written file at `output`; a failed join removes it. Raising `stop` ends the
// join soon with no file at `output`. Safe on any thread; never throws.
JoinResult join_media(const JoinRequest& request, const std::atomic<bool>* stop = nullptr);

// The extension of the container that holds these codecs (RFC 6381 words, comma separated)
// without re-encoding: "mp4" for H.264/H.265 with AAC (or MP3), "webm" for VP8/VP9/AV1 with
// Opus/Vorbis, "mkv" otherwise; audio only: "m4a" for AAC, "opus" for Opus, "ogg" for Vorbis,
// "mka" otherwise. Unknown codecs (empty) give "mp4", or "m4a" for audio only.
std::string container_for(const std::string& codecs, bool audio_only);

}  // namespace zephyra::media

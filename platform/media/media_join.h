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
  std::string reason;  // why not, in the core's words ("no audio stream", "the part can't be read"...)
};

// Writes the joined file under a temporary name beside `output` and renames it into place only
// when whole, so a kill never leaves a half-written file at `output`. Raising `stop` ends the
// join soon with no file at `output`. Safe on any thread; never throws.
JoinResult join_media(const JoinRequest& request, const std::atomic<bool>* stop = nullptr);

// The extension of the container that holds these codecs (RFC 6381 words, comma separated)
// without re-encoding: "mp4" for H.264/H.265 with AAC (or MP3), "webm" for VP8/VP9/AV1 with
// Opus/Vorbis, "mkv" otherwise; audio only: "m4a" for AAC, "opus" for Opus, "ogg" for Vorbis,
// "mka" otherwise. Unknown codecs (empty) give "mp4", or "m4a" for audio only.
std::string container_for(const std::string& codecs, bool audio_only);

}  // namespace zephyra::media

// The formats allowed are those our parts and downloads come in. FFmpeg's HLS, DASH and concat
// readers would follow names inside a file whose bytes came from outside, to other files or to
// the network: they are never probed.
#include "platform/media/media_input.h"

namespace zephyra::media {
namespace {

constexpr const char* kFormats = "mov,mp4,m4a,mpegts,matroska,webm,ogg,aac,mp3,flac,wav";
// Enough to find every stream of a few seconds of parts; the read stays bounded whatever the
// file claims.
constexpr const char* kProbeBytes = "10000000";
constexpr const char* kMaxStreams = "16";

}  // namespace

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

OpenedInput open_input(const std::string& path, const AVIOInterruptCB& interrupt) {
  OpenedInput opened;
  const std::string name = file_name_of(path);
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    opened.reason = "no memory to read the part " + name;
    return opened;
  }
  raw->interrupt_callback = interrupt;
  Options options;
  options.set("format_whitelist", kFormats);
  options.set("protocol_whitelist", "file");
  options.set("probesize", kProbeBytes);
  options.set("max_streams", kMaxStreams);
  // avformat_open_input frees the context itself when it fails.
  const int open = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, options.get());
  if (open < 0) {
    opened.reason = "the part " + name + " can't be read (" + av_error_text(open) + ")";
    return opened;
  }
  InputContext context(raw);
  const int found = avformat_find_stream_info(context.get(), nullptr);
  if (found < 0) {
    opened.reason = "the part " + name + " holds no media FFmpeg knows (" + av_error_text(found) + ")";
    return opened;
  }
  opened.context = std::move(context);
  return opened;
}

}  // namespace zephyra::media

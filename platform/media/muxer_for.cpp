// The containers container_for chooses, and nothing else: an output's name never picks a muxer
// we have not tried.
#include "platform/media/muxer_for.h"

#include "text/ascii.h"

namespace zephyra::media {

const char* muxer_for(const std::string& extension) {
  const std::string lowered = ascii_lowered(extension);
  if (lowered == "mp4") return "mp4";
  if (lowered == "m4a") return "ipod";
  if (lowered == "webm") return "webm";
  if (lowered == "mkv" || lowered == "mka") return "matroska";
  if (lowered == "opus") return "opus";
  if (lowered == "ogg") return "ogg";
  return nullptr;
}

std::string extension_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return {};  // ".name": no extension
  return path.substr(dot + 1);
}

}  // namespace zephyra::media

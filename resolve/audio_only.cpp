/*
 * Describes an audio-only download of a single file: a plan with one track of one part, and the
 * extension for the audio kept from it. The plan carries no codecs; those matter only to the
 * choice of extension.
 */
#include "resolve/audio_only.h"

#include "platform/media/media_join.h"
#include "talvik_proc/text.h"
#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra {
namespace {

// The codecs parameter of a media type, unquoted; empty when it has none.
std::string codecs_of(std::string_view content_type) {
  // The lowered copy serves only the search. Lowering ASCII keeps every position, so the value is
  // cut from the original with its case intact.
  const std::string lowered = ascii_lowered(content_type);
  const std::size_t at = lowered.find("codecs=");
  if (at == std::string::npos) return {};
  std::string_view value = std::string_view(content_type).substr(at + 7);
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    // A quoted value may hold ";" and commas, so only the closing quote ends it.
    value = value.substr(0, value.find('"'));
  } else {
    value = value.substr(0, value.find(';'));
  }
  return std::string(trim(value));
}

}  // namespace

PartPlan whole_file_audio_plan(const std::string& url, const std::string& title) {
  PartPlan plan;
  plan.tracks.push_back({.parts = {MediaPart{.url = url}}});
  plan.audio_only = true;
  plan.title = title;
  return plan;
}

std::string audio_only_extension(std::string_view content_type, std::string_view extension) {
  // The whole list is handed on, video codecs included, as in "avc1.4d401e, mp4a.40.2".
  if (const std::string codecs = codecs_of(content_type); !codecs.empty())
    return media::container_for(codecs, true);
  for (const char* aac : {"mp4", "m4v", "m4a", "mov", "3gp", "aac"})
    if (extension == aac) return media::container_for("mp4a.40.2", true);
  if (extension == "opus") return media::container_for("opus", true);
  for (const char* ogg : {"ogg", "oga", "ogv"})
    if (extension == ogg) return media::container_for("vorbis", true);
  // webm, mkv, avi, flv... hold audio no name tells: Matroska takes any.
  return "mka";
}

}  // namespace zephyra

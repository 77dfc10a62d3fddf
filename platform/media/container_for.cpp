// Which container takes a set of codecs as they are.
#include <string_view>
#include <vector>

#include "platform/media/media_join.h"
#include "text/ascii.h"

namespace zephyra::media {
namespace {

enum class Family { h26x, web_video, aac, mp3, opus, vorbis, other };

Family family_of(std::string_view codec) {
  const auto starts = [&](std::string_view prefix) { return codec.substr(0, prefix.size()) == prefix; };
  if (starts("avc1") || starts("avc3") || starts("hev1") || starts("hvc1")) return Family::h26x;
  if (starts("vp8") || starts("vp09") || starts("vp9") || starts("av01")) return Family::web_video;
  // mp4a.40.N names an MPEG-4 audio object type: 32 to 34 are MPEG-1 Layers 1 to 3, no AAC.
  if (codec == "mp4a.40.32" || codec == "mp4a.40.33" || codec == "mp4a.40.34") return Family::mp3;
  // Has to follow the exact MP3 words, which this prefix matches too: "mp4a.40.2" gets here,
  // "mp4a.40.34" must not.
  if (starts("mp4a.40") || codec == "mp4a" || codec == "aac") return Family::aac;
  // Words arrive lowered, so "mp4a.6B" matches as well.
  if (starts("mp4a.6b") || starts("mp4a.69") || codec == "mp3") return Family::mp3;
  if (codec == "opus") return Family::opus;
  if (codec == "vorbis") return Family::vorbis;
  return Family::other;
}

// Keeps the order of the list and any repeats, and skips blank words: "avc1.64001F, ,mp4a.40.2"
// gives h26x, aac.
std::vector<Family> families_of(const std::string& codecs) {
  std::vector<Family> families;
  std::string_view rest = codecs;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string word = ascii_lowered(rest.substr(0, comma));
    while (!word.empty() && word.front() == ' ') word.erase(word.begin());
    while (!word.empty() && word.back() == ' ') word.pop_back();
    if (!word.empty()) families.push_back(family_of(word));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return families;
}

bool is_audio(Family family) {
  return family == Family::aac || family == Family::mp3 || family == Family::opus ||
         family == Family::vorbis;
}

}  // namespace

// Both containers start as possible and each codec strikes out those that can't take it.
// "avc1,mp4a.40.2" leaves mp4; in "avc1,opus" the first strikes out web and the second mp4, so the
// answer is "mkv".
std::string container_for(const std::string& codecs, bool audio_only) {
  const std::vector<Family> families = families_of(codecs);
  bool mp4 = true, web = true;
  Family audio = Family::other;
  bool has_audio = false;
  for (const Family family : families) {
    if (is_audio(family)) {
      // The first audio codec names the audio-only container; later ones don't change it.
      if (!has_audio) audio = family;
      has_audio = true;
    }
    if (audio_only && !is_audio(family)) continue;
    if (family != Family::h26x && family != Family::aac && family != Family::mp3) mp4 = false;
    if (family != Family::web_video && family != Family::opus && family != Family::vorbis) web = false;
  }
  if (audio_only) {
    // Nothing named at all is taken as AAC; codecs named without a known audio one, such as "avc1"
    // alone, give the container that takes nearly anything.
    if (!has_audio) return families.empty() ? "m4a" : "mka";
    switch (audio) {
      case Family::aac: return "m4a";
      case Family::opus: return "opus";
      case Family::vorbis: return "ogg";
      // `audio` is only set from a family is_audio accepts, so of these just mp3 can occur; the
      // others keep the switch complete without a default.
      case Family::mp3: case Family::h26x: case Family::web_video: case Family::other: return "mka";
    }
    return "mka";
  }
  if (families.empty() || mp4) return "mp4";
  if (web) return "webm";
  return "mkv";
}

}  // namespace zephyra::media

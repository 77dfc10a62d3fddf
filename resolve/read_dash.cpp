// A static DASH manifest into a plan: its first Period's video representation the quality picks
// and an audio representation beside it.
#include <libxml/tree.h>

#include <cmath>
#include <optional>

#include "resolve/dash_segments.h"
#include "resolve/iso_duration.h"
#include "resolve/media_offers.h"
#include "resolve/media_choice.h"
#include "resolve/media_sources.h"
#include "resolve/source_bounds.h"
#include "resolve/url_join.h"
#include "resolve/xml_tree.h"
#include "text/ascii.h"

namespace zephyra {
namespace {

enum class SetKind { other, video, audio };

// The declared type decides first: either a contentType or a MIME prefix is enough. Codecs count
// only when both are empty, so "application/mp4" with video codecs and no contentType still gives
// other.
SetKind kind_of_words(const std::string& content_type, const std::string& mime,
                      const std::string& codecs) {
  if (content_type == "video" || mime.starts_with("video/")) return SetKind::video;
  if (content_type == "audio" || mime.starts_with("audio/")) return SetKind::audio;
  if (!content_type.empty() || !mime.empty()) return SetKind::other;
  const CodecSplit split = split_codecs(codecs);
  if (!split.video.empty()) return SetKind::video;
  if (!split.audio.empty()) return SetKind::audio;
  return SetKind::other;
}

// Both nodes point into the reader's XML tree and are valid only while its doc_ lives.
struct Offer {
  const xmlNode* set = nullptr;
  const xmlNode* representation = nullptr;
  int64_t bandwidth = 0;
  std::string codecs;
};

// A level without a BaseURL keeps the base it was given. Calls nest from the outermost level
// inwards, because each BaseURL is joined to the result of the level around it.
std::string joined_base(const std::string& base, const xmlNode* level) {
  const xmlNode* element = xml_child(level, "BaseURL");
  return element ? join_url(base, xml_text(element)) : base;
}

// Trick mode sets serve fast seeking, not normal playback; left in, they would compete with the
// real video when the choice goes by bandwidth.
bool is_trick_mode(const xmlNode* set) {
  for (const xmlNode* property : xml_children(set, "EssentialProperty"))
    if (xml_attribute(property, "schemeIdUri").value_or("").find("trickmode") != std::string::npos)
      return true;
  return false;
}

// An absent and an unreadable duration both become -1, so callers test the sign alone.
double seconds_or_unknown(const std::optional<std::string>& text) {
  if (!text) return -1;
  return iso_duration_seconds(*text).value_or(-1);
}

// One reader serves one manifest: load appends to the offer lists without clearing them, so it
// runs once, before offers; read calls it itself. The address and choice are held by reference and
// must outlive the reader.
class ManifestReader {
 public:
  ManifestReader(const std::string& address, const MediaChoice& choice)
      : address_(address), choice_(choice) {}

  // Parses the manifest and collects its first period's offers; empty when it can, else why not.
  std::string load(const std::string& text) {
    // Tested before parsing, so an oversized text never becomes a tree.
    if (text.size() > kMaxManifestBytes)
      return "the manifest is larger than " + std::to_string(kMaxManifestBytes >> 20) + " MiB";
    doc_ = parse_xml(text, address_);
    mpd_ = doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
    if (!xml_named(mpd_, "MPD")) return "the text is not a DASH manifest";
    // A missing type counts as static, the standard's default.
    if (xml_attribute(mpd_, "type").value_or("static") == "dynamic")
      return "a live DASH stream is not supported";
    const std::vector<const xmlNode*> periods = xml_children(mpd_, "Period");
    if (periods.empty()) return "the manifest has no period";
    const xmlNode* period = periods.front();
    period_seconds_ = seconds_or_unknown(xml_attribute(period, "duration"));
    // Without a duration, the period lasts from its start (0 when absent) to the next period's
    // start, or to the presentation's end when it is the only one. Starts of 10 s and 70 s give 60
    // s. An unknown end is -1, below any start, so the length stays -1.
    if (period_seconds_ < 0) {
      const double start = std::max(0.0, seconds_or_unknown(xml_attribute(period, "start")));
      const double end = periods.size() > 1
                             ? seconds_or_unknown(xml_attribute(periods[1], "start"))
                             : seconds_or_unknown(xml_attribute(mpd_, "mediaPresentationDuration"));
      if (end >= start) period_seconds_ = end - start;
    }
    period_base_ = joined_base(joined_base(address_, mpd_), period);
    period_ = period;
    collect(period);
    // One protected video or audio representation refuses the whole manifest, even when others are
    // unprotected.
    return encrypted_;
  }

  // What a person chooses among: the video representations, else the audio ones.
  std::vector<MediaOffer> offers() const {
    // The order must stay that of video_ or audio_, since a person's choice comes back as an index
    // into the same list.
    std::vector<MediaOffer> listed;
    const bool video = !video_.empty();
    for (const Offer& offer : video ? video_ : audio_) {
      const auto width = xml_number(offer.representation, "width");
      const auto height = xml_number(offer.representation, "height");
      listed.push_back({offer.bandwidth,
                        width && height ? std::to_string(*width) + "x" + std::to_string(*height) : "",
                        offer.codecs, !video});
    }
    return listed;
  }

  PlanRead read(const std::string& text) {
    if (std::string why = load(text); !why.empty()) return refused_plan(std::move(why));
    const xmlNode* mpd = mpd_;
    // The chosen offer indexes the videos, or the audio of a manifest without video.
    const std::vector<Offer>& offered = video_.empty() ? audio_ : video_;
    // A negative offer means no choice was made. The upper bound is tested here because chosen
    // indexes without a check.
    if (choice_.offer >= 0 && static_cast<std::size_t>(choice_.offer) >= offered.size())
      return refused_plan("the manifest no longer offers the chosen stream");
    PartPlan plan;
    if (const xmlNode* information = xml_child(mpd, "ProgramInformation"))
      plan.title = xml_text(xml_child(information, "Title"));
    plan.audio_only = choice_.audio_only;
    // Audio only drops the video just when a separate audio representation exists; otherwise the
    // video stays, as the only possible source of sound.
    const bool keep_video = !video_.empty() && !(choice_.audio_only && !audio_.empty());
    if (keep_video) {
      const Offer& offer = chosen(video_);
      // With no audio representation beside it, the video is taken to carry its own sound.
      if (!add_track(plan, offer, audio_.empty() ? TrackRole::muxed : TrackRole::video))
        return refused_plan(std::move(reason_));
    }
    if (!audio_.empty()) {
      const Offer& offer = chosen(audio_);
      if (!add_track(plan, offer, TrackRole::audio)) return refused_plan(std::move(reason_));
    }
    if (plan.tracks.empty()) return refused_plan("the manifest offers no video or audio");
    PlanRead read;
    read.plan = std::move(plan);
    return read;
  }

 private:
  void collect(const xmlNode* period) {
    for (const xmlNode* set : xml_children(period, "AdaptationSet")) {
      if (is_trick_mode(set)) continue;
      const std::string set_codecs = xml_attribute(set, "codecs").value_or("");
      const std::string set_mime = xml_attribute(set, "mimeType").value_or("");
      const std::string content_type = xml_attribute(set, "contentType").value_or("");
      const bool set_protected = xml_child(set, "ContentProtection") != nullptr;
      for (const xmlNode* representation : xml_children(set, "Representation")) {
        Offer offer{set, representation, 0, set_codecs};
        // A representation's own codecs and MIME type override those of its set, which serve as
        // defaults.
        offer.codecs = xml_attribute(representation, "codecs").value_or(set_codecs);
        const std::string mime = xml_attribute(representation, "mimeType").value_or(set_mime);
        // A missing or negative bandwidth becomes 0, so the choice never sees a negative number.
        offer.bandwidth = std::max<int64_t>(0, xml_number(representation, "bandwidth").value_or(0));
        const SetKind kind = kind_of_words(content_type, mime, offer.codecs);
        if (kind == SetKind::other) continue;
        // Reached only for video and audio, so a protected set of another kind does not refuse the
        // manifest.
        if (set_protected || xml_child(representation, "ContentProtection"))
          encrypted_ = "the DASH stream is encrypted (ContentProtection), which is not supported";
        (kind == SetKind::video ? video_ : audio_).push_back(std::move(offer));
      }
    }
  }

  // The offers must be video_ or audio_ itself, not a copy, and not empty: the address tells
  // whether the person's index belongs to this list. With 3 videos, 2 audios and offer 2, the
  // video is the third one, while the audio goes by quality; index 2 would run past its end.
  const Offer& chosen(const std::vector<Offer>& offers) const {
    if (choice_.offer >= 0 && &offers == (video_.empty() ? &audio_ : &video_))
      return offers[static_cast<std::size_t>(choice_.offer)];
    std::vector<int64_t> bandwidths;
    for (const Offer& offer : offers) bandwidths.push_back(offer.bandwidth);
    return offers[choose_by_bandwidth(bandwidths, choice_.quality)];
  }

  // On failure the plan gains no track and reason_ says why, which read then hands on.
  bool add_track(PartPlan& plan, const Offer& offer, TrackRole role) {
    DashLevels levels;
    // Ordered from the outermost level to the innermost.
    levels.nodes = {period_, offer.set, offer.representation};
    levels.base_url = joined_base(joined_base(period_base_, offer.set), offer.representation);
    levels.representation_id = xml_attribute(offer.representation, "id").value_or("");
    levels.bandwidth = offer.bandwidth;
    levels.period_seconds = period_seconds_;
    DashTrackRead read = read_dash_segments(levels);
    if (!read.reason.empty()) {
      reason_ = std::move(read.reason);
      return false;
    }
    read.track.role = role;
    read.track.codecs = offer.codecs;
    plan.tracks.push_back(std::move(read.track));
    return true;
  }

  const std::string& address_;
  const MediaChoice& choice_;
  XmlDoc doc_;
  const xmlNode* mpd_ = nullptr;
  const xmlNode* period_ = nullptr;
  std::string period_base_;
  // Negative while the length is unknown.
  double period_seconds_ = -1;
  std::vector<Offer> video_;
  std::vector<Offer> audio_;
  // Set by collect and returned by load, whereas reason_ holds a failure of add_track.
  std::string encrypted_;
  std::string reason_;
};

}  // namespace

// The reader and its XML tree last for this one statement.
PlanRead read_dash(const std::string& address, const std::string& text, const MediaChoice& choice) {
  return ManifestReader(address, choice).read(text);
}

std::vector<MediaOffer> dash_offers(const std::string& address, const std::string& text,
                                    std::string& reason) {
  // load never looks at the choice, so a default one serves; it is declared before the reader,
  // which keeps a reference to it.
  const MediaChoice any;
  ManifestReader reader(address, any);
  reason = reader.load(text);
  if (!reason.empty()) return {};
  return reader.offers();
}

}  // namespace zephyra

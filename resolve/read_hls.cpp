// An HLS address into a plan: a media playlist as it is, a master playlist through the variant
// the quality picks and the audio rendition of its group.
#include <algorithm>

#include "resolve/hls_playlist.h"
#include "resolve/media_offers.h"
#include "resolve/media_choice.h"
#include "resolve/media_sources.h"
#include "resolve/source_bounds.h"

namespace zephyra {
namespace {

// A playlist a master playlist names, fetched and read as a media playlist.
class PlaylistFetches {
 public:
  // The fetch count belongs to this object, so one instance must serve a whole master for the
  // limit to hold.
  PlaylistFetches(const std::string& master, const PageFetch& fetch)
      : master_(master), fetch_(fetch) {}

  // Every failure comes back as the playlist's reason, so callers test that before they use the
  // track. The `what` words only name the playlist in messages.
  HlsPlaylist media(const std::string& url, const char* what) {
    HlsPlaylist playlist;
    // Caught before any request, by exact comparison of the addresses.
    if (url == master_) {
      playlist.reason = "the master playlist names itself as its " + std::string(what);
      return playlist;
    }
    if (!fetch_) {
      playlist.reason = "the master playlist's " + std::string(what) + " can't be fetched here";
      return playlist;
    }
    if (fetches_ >= kMaxPlaylistFetches) {
      playlist.reason = "the master playlist needs more fetches than allowed";
      return playlist;
    }
    // Counted before the call, so a failed fetch uses up the allowance too.
    ++fetches_;
    const FetchedText fetched = fetch_(url);
    // An HTTP error may come without a reason; the message then ends after "could not be fetched".
    if (!fetched.reason.empty() || fetched.http_status >= 400) {
      playlist.reason = "the " + std::string(what) + " " + url + " could not be fetched" +
                        (fetched.reason.empty() ? "" : ": " + fetched.reason);
      return playlist;
    }
    playlist = parse_hls_playlist(url, fetched.content);
    // A nested master is refused rather than followed, so the reading never goes deeper than one
    // level. The playlist is reset first, so that only the reason is left of it.
    if (playlist.reason.empty() && playlist.is_master) {
      playlist = {};
      playlist.reason = "the " + std::string(what) + " is itself a master playlist";
    } else if (!playlist.reason.empty()) {
      playlist.reason = "the " + std::string(what) + ": " + playlist.reason;
    }
    return playlist;
  }

 private:
  const std::string& master_;
  const PageFetch& fetch_;
  int fetches_ = 0;
};

// The address and target duration are recorded only for a playlist that has not ended; a finished
// one leaves those fields as they were.
void take_live(PartPlan& plan, const HlsPlaylist& playlist, const std::string& url) {
  plan.live = !playlist.ended;
  if (plan.live) {
    plan.playlist_url = url;
    plan.target_seconds = playlist.target_seconds;
  }
}

// Within the variant's group the default rendition wins wherever it stands, else the first listed.
// Null when the variant names no group or nothing matches. The result points into `audio`.
const HlsRendition* audio_of(const std::vector<HlsRendition>& audio, const HlsVariant& variant) {
  if (variant.audio_group.empty()) return nullptr;
  const HlsRendition* first = nullptr;
  for (const HlsRendition& rendition : audio) {
    if (rendition.group != variant.audio_group) continue;
    if (rendition.is_default) return &rendition;
    if (!first) first = &rendition;
  }
  return first;
}

// A variant whose codecs name neither kind is not audio alone, so it is sorted with the videos.
bool holds_audio_alone(const HlsVariant& variant) {
  const CodecSplit codecs = split_codecs(variant.codecs);
  return codecs.video.empty() && !codecs.audio.empty();
}

// The list must not be empty, as the picked index is used unchecked.
const HlsVariant& chosen(const std::vector<const HlsVariant*>& variants, int32_t quality) {
  std::vector<int64_t> bandwidths;
  for (const HlsVariant* variant : variants) bandwidths.push_back(variant->bandwidth);
  return *variants[choose_by_bandwidth(bandwidths, quality)];
}

PlanRead from_master(const std::string& address, const HlsPlaylist& master,
                     const MediaChoice& choice, const PageFetch& fetch) {
  // Masters often list a variant of audio alone: never the video's choice, the first choice of
  // the audio alone when no rendition of the video's group is separate.
  std::vector<const HlsVariant*> videos;
  std::vector<const HlsVariant*> sounds;
  for (const HlsVariant& variant : master.variants)
    (holds_audio_alone(variant) ? sounds : videos).push_back(&variant);
  const bool offered = choice.offer >= 0;
  // The offer counts all variants in playlist order, as hls_offers lists them, not the videos
  // alone.
  if (offered && static_cast<std::size_t>(choice.offer) >= master.variants.size())
    return refused_plan("the master playlist no longer offers the chosen stream");
  const HlsVariant& video_variant =
      offered ? master.variants[static_cast<std::size_t>(choice.offer)]
              : chosen(videos.empty() ? sounds : videos, choice.quality);
  const HlsRendition* audio = audio_of(master.audio, video_variant);
  // A rendition that names the variant's own playlist is the audio the variant carries.
  const bool separate_audio = audio && !audio->url.empty() && audio->url != video_variant.url;
  // A chosen variant stays the one chosen, its audio kept when audio only is asked too.
  const bool sound_variant = !offered && choice.audio_only && !separate_audio && !sounds.empty();
  const HlsVariant& variant = sound_variant ? chosen(sounds, choice.quality) : video_variant;
  const CodecSplit codecs = split_codecs(variant.codecs);
  PlaylistFetches fetches(address, fetch);
  PartPlan plan;
  plan.audio_only = choice.audio_only;
  // When only the audio is wanted and has its own playlist, the variant's playlist is never
  // fetched.
  if (!(choice.audio_only && separate_audio)) {
    HlsPlaylist video = fetches.media(variant.url, "variant playlist");
    if (!video.reason.empty()) return refused_plan(std::move(video.reason));
    take_live(plan, video, variant.url);
    MediaTrack track = std::move(video.track);
    track.role = separate_audio ? TrackRole::video
                 : holds_audio_alone(variant) ? TrackRole::audio
                                              : TrackRole::muxed;
    // A variant's codecs cover its audio group too. With separate audio, "avc1.4d401f,mp4a.40.2"
    // is split: the video track gets the avc1 part and the audio track the mp4a part. If no video
    // codec is named, the whole text is kept.
    track.codecs = separate_audio && !codecs.video.empty() ? codecs.video : variant.codecs;
    plan.tracks.push_back(std::move(track));
  }
  if (separate_audio) {
    HlsPlaylist sound = fetches.media(audio->url, "audio playlist");
    if (!sound.reason.empty()) return refused_plan(std::move(sound.reason));
    // Two tracks are accepted only when both playlists have ended. A separate audio playlist on
    // its own may be live, since no video track stands beside it.
    if (!plan.tracks.empty() && (plan.live || !sound.ended))
      return refused_plan("a live stream with separate audio is not supported");
    // This can't undo a live video's state: with a video track present, both are known to have
    // ended here.
    take_live(plan, sound, audio->url);
    MediaTrack track = std::move(sound.track);
    track.role = TrackRole::audio;
    track.codecs = codecs.audio;
    plan.tracks.push_back(std::move(track));
  }
  PlanRead read;
  read.plan = std::move(plan);
  return read;
}

}  // namespace

PlanRead read_hls(const std::string& address, const std::string& text, const MediaChoice& choice,
                  const PageFetch& fetch) {
  // A media playlist is itself the only stream, so neither the offer nor the quality is consulted
  // and nothing more is fetched.
  HlsPlaylist playlist = parse_hls_playlist(address, text);
  if (!playlist.reason.empty()) return refused_plan(std::move(playlist.reason));
  if (playlist.is_master) return from_master(address, playlist, choice, fetch);
  PartPlan plan;
  plan.audio_only = choice.audio_only;
  take_live(plan, playlist, address);
  plan.tracks.push_back(std::move(playlist.track));
  PlanRead read;
  read.plan = std::move(plan);
  return read;
}

// Works from the given text alone, without fetching the variants. An empty list comes with a
// reason when the parse failed.
std::vector<MediaOffer> hls_offers(const std::string& address, const std::string& text,
                                   std::string& reason) {
  const HlsPlaylist playlist = parse_hls_playlist(address, text);
  reason = playlist.reason;
  if (!reason.empty()) return {};
  // A media playlist gives one offer with default values, which stands for the playlist itself.
  if (!playlist.is_master) return {MediaOffer{}};
  std::vector<MediaOffer> offers;
  // Listed in playlist order and without filtering, because from_master uses the chosen index on
  // the same variants.
  for (const HlsVariant& variant : playlist.variants)
    offers.push_back({variant.bandwidth, variant.resolution, variant.codecs, holds_audio_alone(variant)});
  return offers;
}

}  // namespace zephyra

// An HLS address into a plan: a media playlist as it is, a master playlist through the variant
// the quality picks and the audio rendition of its group.
#include <algorithm>

#include "resolve/hls_playlist.h"
#include "resolve/media_choice.h"
#include "resolve/media_sources.h"
#include "resolve/source_bounds.h"

namespace zephyra {
namespace {

PlanRead refused(std::string reason) {
  PlanRead read;
  read.reason = std::move(reason);
  return read;
}

// A playlist a master playlist names, fetched and read as a media playlist.
class PlaylistFetches {
 public:
  PlaylistFetches(const std::string& master, const PageFetch& fetch)
      : master_(master), fetch_(fetch) {}

  HlsPlaylist media(const std::string& url, const char* what) {
    HlsPlaylist playlist;
    if (url == master_) {
      playlist.reason = "the master playlist names itself as its " + std::string(what);
      return playlist;
    }
    if (fetches_ >= kMaxPlaylistFetches || !fetch_) {
      playlist.reason = "the master playlist needs more fetches than allowed";
      return playlist;
    }
    ++fetches_;
    const FetchedText fetched = fetch_(url);
    if (!fetched.reason.empty() || fetched.http_status >= 400) {
      playlist.reason = "the " + std::string(what) + " " + url + " could not be fetched" +
                        (fetched.reason.empty() ? "" : ": " + fetched.reason);
      return playlist;
    }
    playlist = parse_hls_playlist(url, fetched.content);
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

void take_live(PartPlan& plan, const HlsPlaylist& playlist, const std::string& url) {
  plan.live = !playlist.ended;
  if (plan.live) {
    plan.playlist_url = url;
    plan.target_seconds = playlist.target_seconds;
  }
}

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

PlanRead from_master(const std::string& address, const HlsPlaylist& master,
                     const MediaChoice& choice, const PageFetch& fetch) {
  std::vector<int64_t> bandwidths;
  for (const HlsVariant& variant : master.variants) bandwidths.push_back(variant.bandwidth);
  const HlsVariant& variant = master.variants[choose_by_bandwidth(bandwidths, choice.quality)];
  const HlsRendition* audio = audio_of(master.audio, variant);
  const bool separate_audio = audio && !audio->url.empty();
  const CodecSplit codecs = split_codecs(variant.codecs);
  PlaylistFetches fetches(address, fetch);
  PartPlan plan;
  plan.audio_only = choice.audio_only;
  if (!(choice.audio_only && separate_audio)) {
    HlsPlaylist video = fetches.media(variant.url, "variant playlist");
    if (!video.reason.empty()) return refused(std::move(video.reason));
    take_live(plan, video, variant.url);
    MediaTrack track = std::move(video.track);
    track.role = separate_audio ? TrackRole::video : TrackRole::muxed;
    track.codecs = separate_audio && !codecs.video.empty() ? codecs.video : variant.codecs;
    plan.tracks.push_back(std::move(track));
  }
  if (separate_audio) {
    HlsPlaylist sound = fetches.media(audio->url, "audio playlist");
    if (!sound.reason.empty()) return refused(std::move(sound.reason));
    if (!plan.tracks.empty() && (plan.live || !sound.ended))
      return refused("a live stream with separate audio is not supported");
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
  HlsPlaylist playlist = parse_hls_playlist(address, text);
  if (!playlist.reason.empty()) return refused(std::move(playlist.reason));
  if (playlist.is_master) return from_master(address, playlist, choice, fetch);
  PartPlan plan;
  plan.audio_only = choice.audio_only;
  take_live(plan, playlist, address);
  plan.tracks.push_back(std::move(playlist.track));
  PlanRead read;
  read.plan = std::move(plan);
  return read;
}

}  // namespace zephyra

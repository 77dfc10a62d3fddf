/*
 * Asks an address once and fills an OtherAddressRead from the answer. read_other_address sorts the
 * answer by its type and address, and settles media files and unusable types without reading a
 * body. Playlists, manifests and pages go through read_body; read_stream then makes a plan and
 * offers of the text, or read_page a list of titled videos. A failure on the way is left as text
 * in read.reason.
 */
#include "resolve/other_address_read.h"

#include <vector>

#include "platform/media/media_join.h"
#include "platform/program/self_path.h"
#include "resolve/audio_only.h"
#include "resolve/listing_cap.h"
#include "resolve/page_title.h"
#include "resolve/fetched_page.h"
#include "talvik_proc/fetch.h"
#include "text/utf8.h"

namespace zephyra {
namespace {

// Joins the tracks' codecs into one list for container_for: "avc1.4d401f" and "mp4a.40.2" give
// "avc1.4d401f,mp4a.40.2". Tracks without codecs are passed over, so no stray comma appears.
std::string plan_codecs(const PartPlan& plan) {
  std::string codecs;
  for (const MediaTrack& track : plan.tracks) {
    if (track.codecs.empty()) continue;
    if (!codecs.empty()) codecs += ",";
    codecs += track.codecs;
  }
  return codecs;
}

// The body, whole, when it is no longer than kMostOtherTextBytes; else why not.
std::optional<std::string> read_body(inet::Request& request, std::string& reason) {
  std::string body;
  std::vector<char> buffer(inet::kReadChunk);
  while (std::size_t count = request.read(buffer.data(), buffer.size())) {
    // Tested before the append, so the body never grows past the bound; one of exactly that size
    // is still taken.
    if (static_cast<int64_t>(body.size() + count) > kMostOtherTextBytes) {
      reason = "the answer is larger than " + std::to_string(kMostOtherTextBytes >> 20) + " MiB";
      return std::nullopt;
    }
    body.append(buffer.data(), count);
  }
  // A read of 0 ends the loop on a failure as well as at the end, so this test is what tells a
  // whole body from a broken one.
  if (request.failed()) {
    reason = request.failure_reason().empty() ? "the answer was cut short" : request.failure_reason();
    return std::nullopt;
  }
  return body;
}

void read_stream(OtherAddressRead& read, const std::string& address, const std::string& text,
                 const MediaChoice& choice) {
  const bool hls = read.kind == AnswerKind::hls;
  PlanRead plan = hls ? read_hls(address, text, choice, fetch_playlist) : read_dash(address, text, choice);
  std::string offers_refused;
  // Filled even when the plan is refused, so the streams can still be shown. The reason reported
  // is the plan's; the one from the offers is dropped.
  read.offers = hls ? hls_offers(address, text, offers_refused) : dash_offers(address, text, offers_refused);
  if (!plan.plan) {
    read.reason = plan.reason.empty() ? "the playlist gives no stream" : plan.reason;
    return;
  }
  // The playlist's own title, when it gives one, over the address's name.
  const std::string own = trim_blanks(utf8_prefix(plan.plan->title, kMaxTitleCharacters));
  // A blank or malformed title leaves the one made from the address in place.
  if (!own.empty() && is_valid_utf8(own)) read.title = own;
  plan.plan->title = read.title;
  plan.plan->audio_only = choice.audio_only;
  // Needs the plan's tracks, so it comes before the plan is moved into the result.
  read.extension = media::container_for(plan_codecs(*plan.plan), choice.audio_only);
  read.plan = std::move(plan.plan);
}

void read_page(OtherAddressRead& read, const std::string& address, const std::string& text) {
  read.title = clean_page_title(text);
  std::string refused;
  read.videos = scan_page_videos(address, text, kMostListedVideos, &read.left_out, &refused);
  // A video the page gives no title of is called by the page's title when it is the page's only
  // one, else by its name.
  const bool only_one = read.videos.size() == 1 && read.left_out == 0;
  for (PageVideo& video : read.videos) {
    video.title = trim_blanks(utf8_prefix(video.title, kMaxTitleCharacters));
    if (!video.title.empty() && is_valid_utf8(video.title)) continue;
    video.title = only_one && !read.title.empty() ? read.title : title_from_address(video.url);
  }
  // An empty list counts as a failure, so resolve_other_address, which tests the reason first,
  // makes no empty listing of it.
  if (read.videos.empty()) read.reason = refused.empty() ? "no video on the page" : refused;
}

}  // namespace

std::string title_from_address(const std::string& address) {
  std::string title = trim_blanks(name_stem(address));
  // Malformed UTF-8 gives no title at all rather than a damaged one.
  if (!is_valid_utf8(title)) return {};
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return std::string(utf8_prefix(title, kMaxTitleCharacters));
}

OtherAddressRead read_other_address(const std::string& address, const MediaChoice& choice) {
  OtherAddressRead read;
  // Declared before the request opened on it, so it is destroyed after the request.
  inet::Service service(program_file_name());
  std::string why;
  const auto request = inet::Request::open(service, address, "", inet::kPageFetch, &why);
  if (!request) {
    read.reason = why.empty() ? "the address can't be reached" : why;
    return read;
  }
  if (const long status = request->http_status(); status >= 400) {
    read.reason = "HTTP " + std::to_string(status);
    return read;
  }
  read.type = request->content_type();
  read.kind = answer_kind(read.type, address);
  // A first title for every kind: a page replaces it with its own, and a stream only when its
  // playlist has a usable one.
  read.title = title_from_address(address);
  switch (read.kind) {
    case AnswerKind::media: {
      read.size = reported_size(*request);
      // The body is the engine's to fetch, with its checks: nothing of it is read here.
      request->close();
      const std::string extension = media_extension(read.type, address);
      read.extension = choice.audio_only ? audio_only_extension(read.type, extension) : extension;
      // Keeping only the audio needs a plan even for a single file; otherwise the plan stays empty
      // and the address itself is the source.
      if (choice.audio_only) read.plan = whole_file_audio_plan(address, read.title);
      return read;
    }
    case AnswerKind::none:
      request->close();
      // Parameters are cut from the type: "text/plain; charset=utf-8" reads "not a video:
      // text/plain".
      read.reason = "not a video: " + (read.type.empty() ? std::string("no type")
                                                          : trim_blanks(read.type.substr(0, read.type.find(';'))));
      return read;
    case AnswerKind::hls:
    case AnswerKind::dash:
    case AnswerKind::page: break;
  }
  // On failure read_body has already written the reason into the result, which is returned as it
  // stands.
  const std::optional<std::string> text = read_body(*request, read.reason);
  if (!text) return read;
  if (read.kind == AnswerKind::page)
    read_page(read, address, *text);
  else
    read_stream(read, address, *text, choice);
  return read;
}

}  // namespace zephyra

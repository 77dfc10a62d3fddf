/*
 * Turns one address into streams to choose from. read_stream_offers sorts the address by kind and
 * passes it to the watch page's reader or the one for other sites; each gives streams, a refusal
 * with its reason, or nothing. Addresses and probed sizes are paired purely by position, so both
 * have to come from the same stream map in the same order.
 */
#include "resolve/stream_offer.h"

#include "platform/log/log.h"
#include "resolve/address_kind.h"
#include "resolve/other_address_read.h"
#include "resolve/watch_page_read.h"
#include "resolve/watch_streams.h"
#include "talvik_proc/text.h"

namespace zephyra {
namespace {

StreamOffers refused(std::string reason) { return {.reason = std::move(reason)}; }

std::optional<StreamOffers> watch_page_offer(const ResolverContext& context, const std::string& address) {
  if (!is_safe_video_id(video_id_of(address))) return refused("the address holds no usable video id");
  const WatchPageRead read = read_watch_page(address);
  // The page's own reason goes first; the general one stands in when the read gave none.
  if (read.stream_map.empty())
    return refused(read.reason.empty() ? "not a watch page" : read.reason);
  auto probed = probe_watch_streams(context, read.stream_map);
  // Passed on as nothing, not as a refusal, so the caller can tell the two apart.
  if (!probed) return std::nullopt;
  StreamOffers offers{.streams = watch_page_offers(probed->streams, probed->sizes),
                      .title = read.title,
                      .note = std::move(probed->note)};
  if (offers.streams.empty()) offers.reason = "the page names no stream";
  return offers;
}

std::optional<StreamOffers> other_offer(const ResolverContext& context, const std::string& address) {
  OtherAddressRead read = read_other_address(address, {.quality = context.settings.qualitytosave()});
  // Tested before the reason, so a stop raised during the read gives nothing even if the read also
  // failed.
  if (context.stop && context.stop->load()) return std::nullopt;
  if (!read.reason.empty()) return refused(std::move(read.reason));
  if (read.kind == AnswerKind::page) return refused("a page, not a video: its videos are listed by Download");
  StreamOffers offers{.title = std::move(read.title)};
  if (read.kind == AnswerKind::media) {
    // A media file is its own single stream. The playlist entries below get no address and keep
    // the size -1.
    offers.streams.push_back({.type = read.type, .size = read.size, .address = address});
    return offers;
  }
  for (const MediaOffer& offer : read.offers)
    offers.streams.push_back({.quality = offer.resolution,
                              .type = offer.codecs,
                              .bandwidth = offer.bandwidth,
                              .audio_alone = offer.audio_alone});
  if (offers.streams.empty()) offers.reason = "the playlist offers no stream";
  return offers;
}

}  // namespace

std::vector<StreamOffer> watch_page_offers(const std::vector<StreamParams>& streams,
                                           const std::vector<int64_t>& sizes) {
  std::vector<StreamOffer> offers;
  for (const StreamParams& stream : streams) {
    std::string quality, type;
    // Marks where this stream's offers begin: with two offers already listed and two "url"
    // parameters here, the loop below fills places 2 and 3.
    const std::size_t first = offers.size();
    for (const auto& [key, value] : stream) {
      if (key == "url") {
        const std::size_t i = offers.size();
        // The offer's place is also its size's place; with two sizes, a third address gets -1.
        offers.push_back({.size = i < sizes.size() ? sizes[i] : -1, .address = url_decode(value)});
      } else if (key == "quality") {
        quality = url_decode(value);
      } else if (key == "type") {
        type = url_decode(value);
      }
    }
    // A stream's words name all of its addresses, wherever they stand in it.
    for (std::size_t i = first; i < offers.size(); ++i) {
      offers[i].quality = quality;
      offers[i].type = type;
    }
  }
  return offers;
}

std::optional<StreamOffers> read_stream_offers(const ResolverContext& context,
                                               const std::string& address) {
  // Whatever either reader throws ends as a refusal with one general reason.
  try {
    if (address_kind(context.site, address) == AddressKind::other) return other_offer(context, address);
    return watch_page_offer(context, address);
  } catch (...) {
    log::swallowed("stream offer: reading the address");
    return refused("the streams could not be read");
  }
}

}  // namespace zephyra

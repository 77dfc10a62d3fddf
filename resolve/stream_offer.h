// The streams one address offers, read without queuing anything, for a person to choose one:
// a watch page's streams with their probed sizes, an HLS master's variants, a DASH manifest's
// representations, or a media file itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resolve/resolver.h"
#include "resolve/stream_map.h"

namespace zephyra {

struct StreamOffer {
  std::string quality;    // the watch page's quality word, a variant's resolution; may be empty
  std::string type;       // the media type, or a playlist's codecs
  int64_t size = -1;      // probed bytes; -1 unknown (a playlist's streams are never probed)
  int64_t bandwidth = 0;  // bits per second; 0 unknown
  std::string address;    // a watch page's stream address, a media file's own; empty else
  bool audio_alone = false;
};

struct StreamOffers {
  std::vector<StreamOffer> streams;  // StreamPick::index counts these
  std::string title;
  std::string reason;  // why nothing is offered; empty when something is
  std::string note;    // the streams beyond the probe budget; empty when none
};

// One offer for each "url" parameter, in map order (the order of probed_addresses), each with the
// quality and type its own stream names. `sizes` are those of probed_addresses(streams).
std::vector<StreamOffer> watch_page_offers(const std::vector<StreamParams>& streams,
                                           const std::vector<int64_t>& sizes);

// Reads the address's offer on the calling thread (a resolver thread). Never throws; nothing when
// context.stop was raised on the way.
std::optional<StreamOffers> read_stream_offers(const ResolverContext& context,
                                               const std::string& address);

}  // namespace zephyra

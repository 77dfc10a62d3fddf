// Another site's address asked once and judged by its answer: a media file, an HLS playlist or
// DASH manifest read into a plan of parts, or a page scanned for the videos it shows. Writes
// nothing: the resolver and the CLI's --list decide what to make of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resolve/answer_kind.h"
#include "resolve/media_offers.h"
#include "resolve/media_sources.h"
#include "resolve/source_bounds.h"

namespace zephyra {

// The most of a playlist, manifest or page read, the largest the readers take; a longer one is
// refused, not cut.
inline constexpr int64_t kMostOtherTextBytes = static_cast<int64_t>(kMaxPageBytes);

struct OtherAddressRead {
  AnswerKind kind = AnswerKind::none;
  // Why the address gives nothing ("HTTP 404", "not a video: text/plain", the playlist's
  // reason...); empty when it gives a video or a page of videos.
  std::string reason;
  std::string type;       // the answer's Content-Type as sent
  int64_t size = -1;      // a media file's Content-Length; -1 when unknown
  std::string title;      // a media file's or a stream's, made safe; a page's own title
  std::string extension;  // of the file it makes
  // A playlist's or manifest's parts; a media file's one whole part when only its audio is kept.
  std::optional<PartPlan> plan;
  std::vector<MediaOffer> offers;  // a playlist's or manifest's streams to choose among
  std::vector<PageVideo> videos;  // a page's, each titled (by the page, else by its name)
  std::size_t left_out = 0;       // a page's videos beyond the listed ones
};

// One GET of the address (redirects followed); its body is read only for a playlist, a manifest
// or a page. On the calling thread; never throws but std::bad_alloc.
OtherAddressRead read_other_address(const std::string& address, const MediaChoice& choice);

// The title of a video known by its address alone: its name's stem, made safe as titles are
// (cleaned, at most kMaxTitleCharacters characters); empty when it leaves nothing.
std::string title_from_address(const std::string& address);

}  // namespace zephyra

// One resolution in two phases, so that walks can run the first phase of several videos at once
// and the second in list order: `resolve_page` makes the requests and changes nothing shared;
// `apply_resolution` changes the table, the candidates and the saved list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "resolve/resolver.h"
#include "resolve/stream_pick.h"

namespace zephyra {

// add_download's arguments.
struct ItemToAdd {
  std::string url;  // empty for a download already complete on disk
  std::optional<std::string> dir;  // nothing: the save directory as it stands when added
  std::string title;
  std::string extension;
  std::string id;
  int64_t size = 0;
  std::string own_name;  // the name its sidecar records for a partial file in this folder
  StreamFacts stream{};  // for the download history
  bool again = false;    // fetched again beside an item of the same stream
  // Another site's video: its plan of parts (a playlist, a manifest, a file of which only the
  // audio is kept; null for a plain download) and the address it is known by.
  ItemSource source{};
};

// What the first phase found.
struct PageResolution {
  std::optional<ItemToAdd> item{};
  std::optional<std::string> listing_page{};  // for the listing scanner
  std::optional<CandidateList> listing{};     // another site's page: the videos it shows
  bool save = false;                         // the download list is saved (when asked)
  // Why nothing is queued: the failure itself when there is neither item nor listing page, and
  // what a listing page that holds no video links failed by.
  std::string reason;
  // What the resolution left out on purpose (streams beyond the probe budget); empty when nothing.
  // A listing's note is the scanner's, made when the page is applied.
  std::string note;
  std::optional<HistoryEntry> downloaded{};  // the history holds the video: nothing else is done
};

// What a resolution makes of a video downloaded before. resume: the history is not asked, and
// the video's sidecar finds its file (whole: the item is complete; partial: it is taken on).
// skip: as resume, but a video the history holds ends there, before any request. fetch_again:
// neither the history nor the sidecar counts; the video is fetched from byte 0 under a free name,
// even beside a row of the same stream.
enum class Earlier { resume, skip, fetch_again };

// Everything up to the choice of the stream. Never throws. Nothing when `context.stop` was raised
// before the resolution was complete.
// `title`: what a listing called the video, for an address of another site (whose own answer
// names nothing); empty when none. `pick`: a person's choice of the stream, over the quality and
// audio-only settings; null when none.
std::optional<PageResolution> resolve_page(ResolverContext& context, const std::string& address,
                                           bool listing_fallback, Earlier earlier = Earlier::resume,
                                           const std::string& title = {},
                                           const StreamPick* pick = nullptr);

// Queues the item, hands the page to the scanner, saves the list when `save_list` asks and the
// resolution says so. Never throws.
Resolution apply_resolution(ResolverContext& context, const PageResolution& resolution,
                            bool save_list);

}  // namespace zephyra

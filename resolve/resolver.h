// Turning a watch page into one queued download, and a listing page into candidates.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/history.h"
#include "resolve/candidates.h"
#include "resolve/resolver_settings.h"
#include "resolve/stream_pick.h"
#include "resolve/video_site.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

// How many requests a resolution keeps open at once. 1 and 1 give the one-by-one walk.
struct InFlight {
  int videos = 4;   // watch pages of a picked listing or of the restored queue
  // Size probes of one watch page: a page's usual 20 streams or fewer go out in one round.
  int probes = 20;
};

// How one resolution ended. `reason` says why nothing was queued when it failed; `note` what
// it left out on purpose, whatever the outcome (streams beyond the probe budget, videos of a
// listing beyond the listed ones).
struct Resolution {
  // already_downloaded: the history holds the video, so nothing was fetched or queued.
  enum class Outcome { queued, found_finished, listing, failed, stopped, already_downloaded };
  Outcome outcome = Outcome::failed;
  std::string reason;
  std::string note;
  std::optional<HistoryEntry> downloaded{};  // what the history says, for already_downloaded
  bool failed() const { return outcome == Outcome::failed; }
};

// What every resolution thread shares. Lives as long as the threads that use it.
struct ResolverContext {
  VideoSite site;
  DownloadTable& table;
  const ResolverSettings& settings;
  Candidates& candidates;
  // save_download_list of the settings store, bound to the table.
  std::function<void()> save_download_list;
  InFlight in_flight{};
  // When raised (Ctrl-C), resolutions abandon what is in flight and queue nothing more. Set
  // before any resolution starts; the flag outlives them.
  const std::atomic<bool>* stop = nullptr;
  // How many resolutions run now (running_resolution.h): a window shows "resolving..." while it
  // is above 0. Set by the front end before any resolution starts; may stay null.
  std::atomic<int>* running = nullptr;
  // Told how each video of a walk (picked listing, restored queue) ended, on the walking thread.
  std::function<void(const std::string& address, const Resolution&)> on_resolved;
  // The history's word on a video id: its entry when it was downloaded before. Set by the front
  // end before any resolution starts; empty, nothing counts as downloaded. Called on resolver
  // threads.
  std::function<std::optional<HistoryEntry>(const std::string& id)> downloaded_before;
};

// Resolves one page address: a finished download found by its sidecar file, one queued stream,
// or (with the listing fallback) the page's video links handed to the scanner. An address of
// another site (address_kind.h) is asked once and gives its file, playlist or manifest as one
// item, or its page's videos as a listing (ids: their addresses). Runs on a resolver
// thread and never throws: a failure is told by the result alone. A video the history holds
// ends already_downloaded before any request, unless `force` (download it again: from byte 0
// into a new file, whatever file, sidecar or row of it there is). `pick`: the stream a person
// chose of the address's offer (stream_offer.h), over the settings; null when none.
Resolution dl_file(ResolverContext& context, const std::string& address, bool listing_fallback,
                   bool save_list, bool force = false, const StreamPick* pick = nullptr);

// A video id names files (its sidecar), so only ids of ASCII letters, digits, "-" and "_" are
// used; the empty id is allowed too. Any other id resolves to nothing.
bool is_safe_video_id(std::string_view id);

// Collects the watch-page links of a listing page into the candidates, kMostListedVideos at most;
// returns how many. `left_out`, when given, receives how many more videos the page links.
std::size_t scan_page_links(const std::string& page, Candidates& candidates,
                            std::size_t* left_out = nullptr);

// The pick thread's work: the picked ids (a site's video ids, or other sites' addresses, each
// titled as the candidates list it) resolved several at once, queued in their order, the
// list saved after each as the one-by-one walk saves it. Returns once no resolution it started
// runs any more.
void start_download_list(ResolverContext& context, const std::vector<std::string>& ids);
// The same, with the streams a person chose of some of them (`picks`).
void start_chosen_download_list(ResolverContext& context, const std::vector<std::string>& ids,
                                const StreamPicks& picks);

}  // namespace zephyra

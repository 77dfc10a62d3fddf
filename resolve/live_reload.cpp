/*
 * Makes a function that rereads a live playlist on each call. It holds its own copies of the
 * address and the choice, so it may outlive the plan. A reading with several tracks gives no
 * parts.
 */
#include "resolve/live_reload.h"

#include "resolve/fetched_page.h"
#include "talvik_proc/fetch.h"

namespace zephyra {

std::function<LiveReading()> live_reload(const PartPlan& plan, const MediaChoice& choice) {
  if (!plan.live || plan.playlist_url.empty()) return {};
  return [address = plan.playlist_url, choice]() -> LiveReading {
    const FetchedText fetched = fetch_playlist(address);
    if (!fetched.reason.empty()) return {};
    PlanRead read = read_hls(address, fetched.content, choice, fetch_playlist);
    if (!read.plan || read.plan->tracks.size() != 1) return {};
    return {std::move(read.plan->tracks.front().parts), !read.plan->live};
  };
}

}  // namespace zephyra

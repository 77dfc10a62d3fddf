// Readers of what other sites serve: HLS playlists, DASH manifests and pages that show videos.
// Each reads outside text within fixed bounds and never throws; a text it can't use gives its
// reason. The network is reached only through the fetch the caller hands in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "resolve/fetched_page.h"
#include "talvik_proc/part_plan.h"

namespace zephyra {

// The written quality: 0 large (the highest bandwidth), 1 medium (the middle one), 2 small (the
// lowest); other values read as large.
struct MediaChoice {
  int32_t quality = 0;
  bool audio_only = false;
  // The offer a person chose (its index in media_offers.h's list), over the quality; -1: none.
  int offer = -1;
};

// A plan, or why there is none.
struct PlanRead {
  std::optional<PartPlan> plan;
  std::string reason;  // empty when there is a plan
};

inline PlanRead refused_plan(std::string reason) {
  PlanRead read;
  read.reason = std::move(reason);
  return read;
}

// An HLS playlist fetched from `address` (a master playlist's chosen variant, and its audio
// rendition, are fetched with `fetch`; at most a few requests in all).
PlanRead read_hls(const std::string& address, const std::string& text, const MediaChoice& choice,
                  const PageFetch& fetch);
// A DASH manifest fetched from `address`.
PlanRead read_dash(const std::string& address, const std::string& text, const MediaChoice& choice);

// A video a page shows or links: absolute http(s) address, and the title the page gives it (the
// element's title, the link's text, og:title), empty when none.
struct PageVideo {
  std::string url;
  std::string title;
};
// The videos of an HTML page fetched from `address`, in page order, each once: <video src>,
// <source src>, og:video and its kin, links to media files, playlists and manifests. At most
// `most` (the rest counted in `left_out`, when given). Linear in the page's size. A page too
// large to scan gives none, and why in `refused` (when given; emptied otherwise).
std::vector<PageVideo> scan_page_videos(const std::string& address, const std::string& page,
                                        std::size_t most, std::size_t* left_out = nullptr,
                                        std::string* refused = nullptr);

}  // namespace zephyra

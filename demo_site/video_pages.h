// The demo site dressed as the video site: watch pages with the stream map our resolver reads,
// search results and the videos page with the links our listing scanner reads, and the streams.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "demo_site/demo_site.h"
#include "demo_site/video_catalog.h"

namespace zephyra::demo {

// The text with &, ", ', < and > written as entities, for a page body or attribute.
std::string html_escape(std::string_view text);

// "/videoplayback/ID/N": the path of the video's stream N (counted from 0, in catalog order).
std::string stream_path(const DemoVideo& video, std::size_t index);

// The watch page: the title in <title> (escaped, " - YouTube" after it) and the stream map with
// each stream's address under `base_url` ("http://127.0.0.1:PORT"), quality and type.
std::string watch_page(const DemoVideo& video, const std::string& base_url);

// A page of video links: per video a thumbnail link, a title link and, for some, a link holding
// a button. Occurrences of `highlight` in the titles are set in bold, as search results do.
std::string listing_page(const std::vector<DemoVideo>& videos, std::string_view highlight = {});

// The videos whose title contains `keyword` (ASCII letters compared without regard to case);
// all of them when none does, so that any search in the demo leads somewhere.
std::vector<DemoVideo> search_videos(const std::vector<DemoVideo>& videos, std::string_view keyword);

// Registers on `site`: "/watch?v=ID" for every video (an unknown id gets a 404 page without a
// stream map), every stream under stream_path(), "/results?search_query=KEYWORD", and
// "/videos?feature=mh" and "/" with all videos. Watch pages are built per request from the
// site's current address, so this may come before or after start(). A stream tied to a media
// file serves the file's bytes with its container's type; false when one of those can't be read.
bool add_video_site(DemoSite& site, const std::vector<DemoVideo>& videos);

}  // namespace zephyra::demo

// Markup that stands between the links of a listing page in the benchmarks: near misses of the
// link marker ("href=\"/user", "HREF=\"/watch_videos") and mixed letter case, as real pages have.
#pragma once

#include <string>
#include <vector>

namespace zephyra::bench {

inline const std::vector<std::string> listing_filler = {
    "<div class=\"yt-lockup-content\"><SPAN class=\"Video-Time\">3:21</SPAN></div>\n",
    "<li class=\"channels-content-item\"><a href=\"/user/SomeChannel\" class=\"ux-thumb\">",
    "<IMG SRC=\"//i.ytimg.com/vi/x/default.jpg\" Alt=\"Thumbnail\" width=\"120\"></a></li>\n",
    "<span class=\"stat view-count\">1,234,567 views</span><span class=\"yt-badge\">HD</span>\n",
    "<Div Class=\"Yt-Uix-Button-Group\"><BUTTON type=\"button\" onclick=\"return false;\">",
    "<a HREF=\"/watch_videos?list=abc\">Play all</A></BUTTON></Div>\n",
    "<script>var ytInitialData = {\"contents\":{\"twoColumnBrowseResultsRenderer\":1}};</script>\n",
    "<p class=\"description\">Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\n",
};

}  // namespace zephyra::bench

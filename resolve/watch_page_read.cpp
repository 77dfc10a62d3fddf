/*
 * Fetches a page and cuts the stream map and title out of it. Each step works on what the one
 * before left, so a rejected text leaves the later fields empty.
 */
#include "resolve/watch_page_read.h"

#include <string_view>

#include "resolve/page_title.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/text.h"
#include "text/utf8.h"

namespace zephyra {
namespace {

constexpr std::string_view kStreamMapMarker = "url_encoded_fmt_stream_map\": \"";

}  // namespace

std::string video_id_of(const std::string& address) {
  const std::string after = find_between(address, {.start = "?v="});
  // Without a "&" the whole rest is the id.
  return find_between(after, {.end = "&", .otherwise = after});
}

WatchPageRead read_watch_page(const std::string& address) {
  FetchedText fetched = fetch_text(address);
  WatchPageRead read{.reason = std::move(fetched.reason)};
  if (is_valid_utf8(fetched.content)) {
    read.text = std::move(fetched.content);
  } else if (read.reason.empty()) {
    // Set only when the fetch gave no reason, so the earlier cause is the one reported.
    read.reason = "the page is not valid UTF-8";
  }
  read.stream_map = find_between(read.text, {.start = kStreamMapMarker, .end = "\""});
  if (!read.stream_map.empty()) read.title = clean_page_title(read.text);
  return read;
}

}  // namespace zephyra

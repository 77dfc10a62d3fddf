#include "resolve/page_preview.h"

#include "resolve/page_title.h"
#include "resolve/probe_budget.h"
#include "resolve/resolver.h"
#include "resolve/stream_map.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/text.h"
#include "text/utf8.h"

namespace zephyra {

namespace {

constexpr std::string_view kStreamMapMarker = "url_encoded_fmt_stream_map\": \"";

}  // namespace

PagePreview preview_page(const std::string& address, int32_t quality) {
  PagePreview preview;
  FetchedText fetched = fetch_text(address);
  if (!is_valid_utf8(fetched.content)) fetched.content.clear();
  const std::string& page = fetched.content;

  const std::string map = find_between(page, {.start = kStreamMapMarker, .end = "\""});
  if (map.empty()) {
    Candidates candidates;
    scan_page_links(page, candidates);
    preview.found = candidates.current();
    preview.kind = preview.found.ids.empty() ? PagePreview::Kind::nothing : PagePreview::Kind::listing;
    return preview;
  }
  // The id as the resolver reads it from the address; an unsafe one would resolve to nothing.
  const std::string after = find_between(address, {.start = "?v="});
  preview.id = find_between(after, {.end = "&", .otherwise = after});
  if (!is_safe_video_id(preview.id)) return preview;
  preview.kind = PagePreview::Kind::watch;
  preview.title = clean_page_title(page);
  std::vector<StreamParams> streams = split_stream_map(map);
  const std::size_t ignored = keep_probe_budget(streams);
  preview.note = ignored_streams_note(ignored, streams.size());
  const StreamChoice chosen = select_stream(streams, quality, probe_size);
  if (!chosen.address.empty() && chosen.size > 0) {
    preview.type = chosen.type;
    preview.size = chosen.size;
  }
  return preview;
}

}  // namespace zephyra

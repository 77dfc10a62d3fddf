/*
 * Reports what a page would queue, by reading it once and branching on its stream map: with one it
 * is treated as a watch page, without one its links are scanned for a listing.
 */
#include "resolve/page_preview.h"

#include "resolve/listing_cap.h"
#include "resolve/probe_budget.h"
#include "resolve/resolver.h"
#include "resolve/stream_map.h"
#include "resolve/watch_page_read.h"
#include "talvik_proc/fetch.h"

namespace zephyra {

PagePreview preview_page(const std::string& address, int32_t quality) {
  PagePreview preview;
  const WatchPageRead read = read_watch_page(address);
  if (read.stream_map.empty()) {
    Candidates candidates;
    std::size_t left_out = 0;
    scan_page_links(read.text, candidates, &left_out);
    preview.found = candidates.current();
    preview.note = left_out_videos_note(left_out, preview.found.ids.size());
    preview.kind = preview.found.ids.empty() ? PagePreview::Kind::nothing : PagePreview::Kind::listing;
    return preview;
  }
  // An unsafe id would resolve to nothing.
  preview.id = video_id_of(address);
  // The kind is still nothing here, though the id stays filled in.
  if (!is_safe_video_id(preview.id)) return preview;
  preview.kind = PagePreview::Kind::watch;
  preview.title = read.title;
  std::vector<StreamParams> streams = split_stream_map(read.stream_map);
  // Runs before the selection, which probes sizes over the network; the note counts the streams
  // left after it.
  const std::size_t ignored = keep_probe_budget(streams);
  preview.note = ignored_streams_note(ignored, streams.size());
  const StreamChoice chosen = select_stream(streams, quality, probe_size);
  // Without a usable address and a positive size the type stays empty and the size -1.
  if (!chosen.address.empty() && chosen.size > 0) {
    preview.type = chosen.type;
    preview.size = chosen.size;
  }
  return preview;
}

}  // namespace zephyra

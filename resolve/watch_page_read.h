// A watch page as the resolver and the preview read it: fetched, checked and cut into the parts
// both use. Writes nothing: whatever lands on disk is the caller's choice.
#pragma once

#include <string>

namespace zephyra {

// The text after the first "?v=" up to the first "&"; empty when the address holds no "?v=".
// Whether the id may name a file is is_safe_video_id's question.
std::string video_id_of(const std::string& address);

struct WatchPageRead {
  // The page; empty when it could not be fetched or is not valid UTF-8 (the whole text goes).
  std::string text;
  // The stream map's encoded text; empty when the page is no watch page.
  std::string stream_map;
  // The cleaned title; read only when there is a stream map.
  std::string title;
  // Why the page is of no use (it can't be reached, an HTTP error status, not UTF-8); empty
  // otherwise. An error page with a stream map still has one.
  std::string reason;
};

// Fetches the page at the address on the calling thread.
WatchPageRead read_watch_page(const std::string& address);

}  // namespace zephyra

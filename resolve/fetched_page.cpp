/*
 * Fetches a playlist's text under the size limit playlists share.
 */
#include "resolve/fetched_page.h"

#include "resolve/source_bounds.h"

namespace zephyra {

FetchedText fetch_playlist(const std::string& address) { return fetch_text(address, kMaxPlaylistBytes); }

}  // namespace zephyra

// How much of another site's playlists, manifests and pages the readers take on. A real long
// video fits well inside (three hours of 2 s segments is 5400 parts); a text built to exhaust
// memory or time is refused with its reason.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zephyra {

inline constexpr std::size_t kMaxPlaylistBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxManifestBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxPageBytes = 8 * 1024 * 1024;
inline constexpr int64_t kMaxTrackParts = 50000;
// A master playlist's chosen variant and its audio rendition.
inline constexpr int kMaxPlaylistFetches = 2;

}  // namespace zephyra

// Why an item's last run failed, as a kind with its detail: readers branch on the kind, and the
// words come from one place each (describe() here for the terminal, the log and the history; the
// window's own translated switch).
#pragma once

#include <cstdint>
#include <string>

namespace zephyra {

enum class FailureKind {
  none,              // nothing failed
  resource_changed,  // a note, not a failure: the resource changed and the file started again
  no_stream,         // the item names no stream address or no file
  unreachable,       // the server could not be reached, and the transport says no more
  not_fetched,       // the address's own scheme is not http or https (nothing redirected)
  network,           // a trouble that may pass, the transport's words in `detail` (unknown name, no answer in time)
  transport,         // one that stays until mended, the transport's words in `detail` (certificate, proxy...)
  http_status,       // the server refused: `http`
  page_not_video,    // an HTML (or other text) answer where the video was asked for
  wrong_part,        // a part from another offset than asked
  too_long,          // more than the `total` bytes announced
  cut_short,         // the body ended at `received` of `total` (-1: unknown); `detail` the transport's words
  resume_unchecked,  // the stream ended before the resumed bytes could be compared
  file_in_use,       // another download holds the file's lock
  disk_full,         // `error`: ENOSPC or EDQUOT
  file_error,        // opening or writing the file failed with `error`
  sidecar,           // the sidecar file could not be written
  file_changed,      // the file's size on disk changed under the resume
  file_position,     // the file could not be positioned for the resume
  file_removed,      // the file or its folder went away while it downloaded
  folder_lost,       // the save folder can no longer be reached: `error`
  system_error,      // out of memory or another system error
  key_unavailable,   // a part's key could not be fetched: `http`, else `detail` (the transport's words, or its size)
  key_mismatch,      // a part's key does not decrypt it
  join_failed,       // the whole parts could not be made one file: `detail`, the media layer's words
};

struct Failure {
  FailureKind kind = FailureKind::none;
  int http = 0;           // http_status
  int error = 0;          // errno: disk_full, file_error, folder_lost
  int64_t received = 0;   // cut_short
  int64_t total = 0;      // cut_short (-1: unknown), too_long
  std::string detail;     // transport, cut_short: the transport's words, English
  // The part of a stream of parts the failure is of, 1-based, of `parts`; 0: not of a part.
  int64_t part = 0;
  int64_t parts = 0;
  bool operator==(const Failure&) const = default;
};

// The failure of opening or writing a file with `error` (errno).
Failure file_failure(int error);

// The English words: "HTTP 404", "disk full", "connection cut at 10 of 20 bytes"...; empty for
// none. A part's failure starts with the part: "segment 4 of 6: HTTP 404".
std::string describe(const Failure& failure);

}  // namespace zephyra

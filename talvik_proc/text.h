// Marker matcher, substring replacement, URL coding, tag stripping and file-name cleaning shared
// by every page parser. The pure building blocks (hex, the number readers, the line splitter)
// live in the text layer below; they are included here so the callers of this header keep
// finding them.
// Texts are byte strings; positions count bytes from 1. Case folding is ASCII only, so it never
// moves a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/hex.h"
#include "text/lines.h"
#include "text/numbers.h"

namespace zephyra {

// Text between a start marker and the end marker that follows it; `default_text` when either is
// missing. With `position` (in and out, counted from 1) the search starts there and, on success,
// the position moves to the first character after the start marker. Folds while it compares and
// never copies the whole text.
std::string find_between(std::string_view text, std::string_view start_marker, bool restart_start,
                         std::string_view end_marker, bool restart_end, bool case_sensitive,
                         std::string_view default_text, int64_t* position = nullptr);

// find_between's arguments by name, for callers that spell out only what differs. The defaults
// are the common call: the start marker matched as a plain substring, the end marker's
// characters in order but possibly spread out (restart_end false), letters of either case, and
// an empty text when a marker is missing. An empty start searches from the start, an empty end
// takes the rest of the text.
struct Between {
  std::string_view start;
  std::string_view end;
  bool restart_start = true;
  bool restart_end = false;
  bool case_sensitive = false;
  std::string_view otherwise;
};
std::string find_between(std::string_view text, const Between& markers,
                         int64_t* position = nullptr);

// The same search run from the end of the text: the start marker is its last occurrence.
std::string find_between_last(std::string_view text, std::string_view start_marker,
                              bool restart_start, std::string_view end_marker, bool restart_end,
                              bool case_sensitive, std::string_view default_text);

// find_between's matcher alone, for scanners that walk a page once: the index just behind the
// character that completes `marker`, searching from the zero-based index `from`; npos when the
// text ends first. An empty marker completes at `from`. Copies nothing.
std::size_t marker_end(std::string_view text, std::string_view marker, bool restart,
                       bool case_sensitive, std::size_t from);

void reverse_string(std::string& text);

// Replaces every non-overlapping occurrence, found in the unchanged text from left to right.
void replace_all(std::string& text, std::string_view pattern, std::string_view replacement,
                 bool ignore_case);

std::string percent_escape(unsigned char byte);
std::string url_encode(std::string_view text);
std::string url_decode(std::string_view text);
std::string strip_tags(std::string_view text);
// Without the characters file systems forbid in names; C0 controls and DEL become spaces.
std::string safe_file_name(std::string_view text);

}  // namespace zephyra

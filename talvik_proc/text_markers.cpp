#include "talvik_proc/text.h"

#include <algorithm>
#include <cstddef>

#include "text/ascii.h"

namespace zephyra {
namespace {

constexpr std::size_t npos = std::string_view::npos;

template <bool Fold>
inline unsigned char byte_at(const char* data, std::size_t i) {
  // Folding keeps every byte in its place, so indices found while folding cut the original.
  if constexpr (Fold) {
    return static_cast<unsigned char>(ascii_lower(data[i]));
  } else {
    return static_cast<unsigned char>(data[i]);
  }
}

// Index of the character that completes `marker` (already folded when Fold), scanning from `i`;
// npos when the text ends first. Only a counter is kept, so a restart re-tests the current
// character against the first one and never backs up.
template <bool Fold>
std::size_t completed_at(std::string_view text, std::size_t i, std::string_view marker,
                         bool restart) {
  const char* data = text.data();
  const std::size_t n = text.size();
  const auto* m = reinterpret_cast<const unsigned char*>(marker.data());
  const std::size_t length = marker.size();
  const unsigned char first = m[0];
  std::size_t k = 0;
  while (i < n) {
    if (k == 0) {
      // Pages are mostly far from any marker: a tight skip to the next candidate pays off.
      while (i < n && byte_at<Fold>(data, i) != first) ++i;
      if (i == n) return npos;
      if (length == 1) return i;
      k = 1;
      ++i;
      continue;
    }
    const unsigned char c = byte_at<Fold>(data, i);
    if (c == m[k]) {
      if (++k == length) return i;
    } else if (restart) {
      k = c == first ? 1 : 0;
    }
    ++i;
  }
  return npos;
}

struct Span {
  std::size_t start;
  std::size_t length;
};

std::size_t completed_at(std::string_view text, std::size_t i, std::string_view marker,
                         bool restart, bool case_sensitive) {
  return case_sensitive ? completed_at<false>(text, i, marker, restart)
                        : completed_at<true>(text, i, marker, restart);
}

// Zero-based cut of the match, or nothing when a marker is missing.
std::optional<Span> find_span(std::string_view text, std::string_view start_marker,
                              bool restart_start, std::string_view end_marker, bool restart_end,
                              bool case_sensitive, int64_t from) {
  std::string start(start_marker);
  std::string end(end_marker);
  if (!case_sensitive) {
    fold_lower(start);
    fold_lower(end);
  }
  std::size_t i = from < 1 ? 0 : static_cast<std::size_t>(from - 1);
  std::size_t cut = 0;
  if (!start.empty()) {
    const std::size_t at = completed_at(text, i, start, restart_start, case_sensitive);
    if (at == npos) return std::nullopt;
    cut = at + 1;
    i = cut;  // the end marker is sought behind the start marker only
  }
  std::size_t stop = text.size();
  if (!end.empty()) {
    const std::size_t at = completed_at(text, i, end, restart_end, case_sensitive);
    if (at == npos) return std::nullopt;
    // Without restart the characters of the end marker may be spread out; only the completing
    // one is known, so the cut stops in front of it.
    stop = restart_end ? at + 1 - end.size() : at;
  }
  return Span{cut, stop - cut};
}

}  // namespace

std::string find_between(std::string_view text, std::string_view start_marker, bool restart_start,
                         std::string_view end_marker, bool restart_end, bool case_sensitive,
                         std::string_view default_text, int64_t* position) {
  const auto span = find_span(text, start_marker, restart_start, end_marker, restart_end,
                              case_sensitive, position ? *position : 1);
  if (!span) return std::string(default_text);
  if (position) *position = static_cast<int64_t>(span->start) + 1;
  return std::string(text.substr(span->start, span->length));
}

std::string find_between(std::string_view text, const Between& markers, int64_t* position) {
  return find_between(text, markers.start, markers.restart_start, markers.end, markers.restart_end,
                      markers.case_sensitive, markers.otherwise, position);
}

std::string find_between_last(std::string_view text, std::string_view start_marker,
                              bool restart_start, std::string_view end_marker, bool restart_end,
                              bool case_sensitive, std::string_view default_text) {
  std::string reversed(text);
  std::string start(start_marker);
  std::string end(end_marker);
  reverse_string(reversed);
  reverse_string(start);
  reverse_string(end);
  const auto span =
      find_span(reversed, start, restart_start, end, restart_end, case_sensitive, 1);
  if (!span) return std::string(default_text);
  std::string result = reversed.substr(span->start, span->length);
  reverse_string(result);
  return result;
}

std::size_t marker_end(std::string_view text, std::string_view marker, bool restart,
                       bool case_sensitive, std::size_t from) {
  if (marker.empty()) return from;
  std::string folded(marker);
  if (!case_sensitive) fold_lower(folded);
  const std::size_t at = completed_at(text, from, folded, restart, case_sensitive);
  return at == npos ? npos : at + 1;
}

void reverse_string(std::string& text) { std::reverse(text.begin(), text.end()); }

void replace_all(std::string& text, std::string_view pattern, std::string_view replacement,
                 bool ignore_case) {
  if (pattern.empty()) return;
  // Occurrences are found in an unchanged copy, so a replacement is never searched again.
  std::string folded_text;
  std::string folded_pattern;
  std::string_view haystack = text;
  std::string_view needle = pattern;
  if (ignore_case) {
    folded_text = text;
    folded_pattern = pattern;
    fold_upper(folded_text);
    fold_upper(folded_pattern);
    haystack = folded_text;
    needle = folded_pattern;
  }
  std::string result;
  std::size_t done = 0;
  for (std::size_t at = haystack.find(needle); at != npos;
       at = haystack.find(needle, at + needle.size())) {
    result.append(text, done, at - done);
    result.append(replacement);
    done = at + needle.size();
  }
  if (done == 0) return;
  result.append(text, done);
  text = std::move(result);
}

}  // namespace zephyra

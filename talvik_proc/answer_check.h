// What an answer must be before a byte of it reaches a video file. Servers answer oddly: an
// expired link's page with 200, a part from another offset than asked, a body past the size
// they announced. Each is told apart here, so the worker keeps only the stream's own bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephyra {

inline constexpr const char* kPageInsteadOfVideo = "the server sent a page instead of the video";

// "bytes FIRST-LAST/TOTAL"; TOTAL is -1 for "*".
struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
  int64_t total = -1;
};
std::optional<ContentRange> parse_content_range(std::string_view text);

// True when an answer can't be the stream: a text type (no video comes as text), or a body
// announced at less than a sixteenth of the size known for the stream. `announced` and `known`
// are -1 or 0 when not known; then only the type counts.
bool is_page_not_stream(std::string_view content_type, int64_t announced, int64_t known);

// How a 206 fits a request for the stream from `asked` on, of `known` bytes in all.
enum class PartFit {
  fits,         // starts where asked, and the stream has the known size
  other_total,  // the stream now has another size: a new version
  other_start,  // a part from another offset, or no readable Content-Range
};
PartFit fit_of_part(const std::optional<std::string>& content_range, int64_t asked, int64_t known);

// True when a 206 is exactly the part asked for: bytes `first` to `last` of `known` in all.
bool is_exact_part(const std::optional<std::string>& content_range, int64_t first, int64_t last, int64_t known);

}  // namespace zephyra

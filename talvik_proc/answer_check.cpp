/*
 * Judges an answer by its headers alone: media type, announced length and Content-Range. Both part
 * checks go through parse_content_range, and a missing or malformed range fails either one.
 */
#include "talvik_proc/answer_check.h"

#include "talvik_proc/text.h"
#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra {
namespace {

constexpr int64_t kFarSmaller = 16;

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view text) {
  text = trim(text, kBlanks);
  if (!istarts_with(text, "bytes ")) return std::nullopt;
  text = trim(text.substr(6), kBlanks);
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = parse_decimal(text.substr(0, dash));
  const auto last = parse_decimal(text.substr(dash + 1, slash - dash - 1));
  const std::string_view total_text = text.substr(slash + 1);
  const auto total = total_text == "*" ? std::optional<int64_t>(-1) : parse_decimal(total_text);
  if (!first || !last || !total || *first < 0 || *last < *first) return std::nullopt;
  // The last position is inclusive, so "bytes 0-99/100" passes and "bytes 0-100/100" does not.
  if (*total >= 0 && *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

bool is_page_not_stream(std::string_view content_type, int64_t announced, int64_t known) {
  if (istarts_with(trim(content_type, kBlanks), "text/")) return true;
  // Integer division: with 1000 bytes known the limit is 62, so 61 is refused and 62 passes. Below
  // 16 known bytes the limit is 0 and the length refuses nothing.
  return known > 0 && announced >= 0 && announced < known / kFarSmaller;
}

PartFit fit_of_part(const std::optional<std::string>& content_range, int64_t asked, int64_t known) {
  const auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
  // The start is judged first, so a part wrong in both start and total is other_start.
  if (!range || range->first != asked) return PartFit::other_start;
  // A total of "*" is -1 and therefore counts as other_total against a known size.
  return range->total == known ? PartFit::fits : PartFit::other_total;
}

bool is_exact_part(const std::optional<std::string>& content_range, int64_t first, int64_t last, int64_t known) {
  const auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
  return range && range->first == first && range->last == last && range->total == known;
}

}  // namespace zephyra

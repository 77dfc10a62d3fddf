#include "talvik_proc/answer_check.h"

#include "talvik_proc/text.h"

namespace zephyra {
namespace {

constexpr int64_t kFarSmaller = 16;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool starts_with_folded(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view text) {
  text = trimmed(text);
  if (!starts_with_folded(text, "bytes ")) return std::nullopt;
  text = trimmed(text.substr(6));
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = parse_decimal(text.substr(0, dash));
  const auto last = parse_decimal(text.substr(dash + 1, slash - dash - 1));
  const std::string_view total_text = text.substr(slash + 1);
  const auto total = total_text == "*" ? std::optional<int64_t>(-1) : parse_decimal(total_text);
  if (!first || !last || !total || *first < 0 || *last < *first) return std::nullopt;
  if (*total >= 0 && *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

bool is_page_not_stream(std::string_view content_type, int64_t announced, int64_t known) {
  if (starts_with_folded(trimmed(content_type), "text/")) return true;
  return known > 0 && announced >= 0 && announced < known / kFarSmaller;
}

PartFit fit_of_part(const std::optional<std::string>& content_range, int64_t asked, int64_t known) {
  const auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
  if (!range || range->first != asked) return PartFit::other_start;
  return range->total == known ? PartFit::fits : PartFit::other_total;
}

}  // namespace zephyra

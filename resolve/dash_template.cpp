/*
 * Fills a segment address in one pass from left to right: literal text is copied, each word
 * between two "$" is replaced, and formatted prints the numeric ones. With id "a" and number 7,
 * "v$RepresentationID$-$Number%03d$.m4s" becomes "va-007.m4s". One unreadable word fails the whole
 * address, so no half-filled one gets out.
 */
#include "resolve/dash_template.h"

#include <charconv>

namespace zephyra {
namespace {

// Takes the format apart from both ends: "%05d" loses its "%", then its last character as the
// kind, and "05" is left as the width, so 42 prints as "00042". An empty format prints plain
// decimal.
std::optional<std::string> formatted(int64_t value, std::string_view format) {
  // "%0<width><d|i|u|x|X|o>", the only printf forms ISO 23009-1 allows.
  int width = 0;
  char kind = 'd';
  if (!format.empty()) {
    if (!format.starts_with('%') || format.size() < 2) return std::nullopt;
    format.remove_prefix(1);
    kind = format.back();
    format.remove_suffix(1);
    if (!format.empty()) {
      const auto [end, error] =
          std::from_chars(format.data(), format.data() + format.size(), width);
      // The width must be digits to the end; from_chars alone would accept "5a" as 5.
      if (error != std::errc() || end != format.data() + format.size() || width < 0 || width > 32)
        return std::nullopt;
    }
  }
  int base = 10;
  if (kind == 'x' || kind == 'X') base = 16;
  else if (kind == 'o') base = 8;
  else if (kind != 'd' && kind != 'i' && kind != 'u') return std::nullopt;
  char digits[72];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, base);
  if (error != std::errc()) return std::nullopt;
  std::string text(digits, end);
  if (kind == 'X')
    for (char& c : text)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t shown = text.size() - (negative ? 1 : 0);
  // Zeros go after the sign, which the width doesn't count: -7 at width 3 gives "-007".
  if (static_cast<std::size_t>(width) > shown)
    text.insert(negative ? 1 : 0, static_cast<std::size_t>(width) - shown, '0');
  return text;
}

}  // namespace

std::optional<std::string> fill_dash_template(std::string_view pattern,
                                              const TemplateValues& values) {
  std::string url;
  while (!pattern.empty()) {
    const std::size_t open = pattern.find('$');
    url.append(pattern.substr(0, open));
    if (open == std::string_view::npos) break;
    const std::size_t close = pattern.find('$', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view word = pattern.substr(open + 1, close - open - 1);
    pattern.remove_prefix(close + 1);
    // "$$" is the escape for a literal dollar sign.
    if (word.empty()) {
      url += '$';
      continue;
    }
    const std::size_t percent = word.find('%');
    const std::string_view name = word.substr(0, percent);
    const std::string_view format =
        percent == std::string_view::npos ? std::string_view() : word.substr(percent);
    if (name == "RepresentationID") {
      // The id is text, so a width or base on it is refused.
      if (!format.empty()) return std::nullopt;
      url.append(values.representation_id);
      continue;
    }
    int64_t value = 0;
    if (name == "Number") value = values.number;
    else if (name == "Time") value = values.time;
    else if (name == "Bandwidth") value = values.bandwidth;
    else return std::nullopt;
    const std::optional<std::string> text = formatted(value, format);
    if (!text) return std::nullopt;
    url += *text;
  }
  return url;
}

}  // namespace zephyra

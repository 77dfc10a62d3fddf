/*
 * Splits an attribute list into name and value pairs once, at construction, and answers lookups
 * from them in listed order. Text after the last pair that has no equals sign is dropped.
 */
#include "resolve/hls_attributes.h"

#include "text/trim.h"

namespace zephyra {

HlsAttributes::HlsAttributes(std::string_view list) {
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t equals = list.find('=', at);
    if (equals == std::string_view::npos) break;
    // Trimming commas as well as blanks drops strays left before a name.
    std::string name(trim(list.substr(at, equals - at), " \t,"));
    std::size_t value_start = equals + 1;
    std::string value;
    if (value_start < list.size() && list[value_start] == '"') {
      const std::size_t close = list.find('"', value_start + 1);
      // A quote that is never closed takes the rest of the list as its value.
      const std::size_t end = close == std::string_view::npos ? list.size() : close;
      value = std::string(list.substr(value_start + 1, end - value_start - 1));
      at = close == std::string_view::npos ? list.size() : close + 1;
      // Anything between the closing quote and the next comma is skipped.
      const std::size_t comma = list.find(',', at);
      at = comma == std::string_view::npos ? list.size() : comma + 1;
    } else {
      const std::size_t comma = list.find(',', value_start);
      const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
      value = std::string(trim(list.substr(value_start, end - value_start)));
      at = comma == std::string_view::npos ? list.size() : comma + 1;
    }
    pairs_.emplace_back(std::move(name), std::move(value));
  }
}

std::optional<std::string> HlsAttributes::get(std::string_view name) const {
  // The first pair wins when a name is repeated.
  for (const auto& [key, value] : pairs_)
    if (key == name) return value;
  return std::nullopt;
}

}  // namespace zephyra

#include "vendor/version_order.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zephyra {

namespace {

// The parts without their leading zeros, so that comparing lengths then digits compares values
// of any size without overflow; nullopt when the text is not a dotted number.
std::optional<std::vector<std::string_view>> parts_of(std::string_view version) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = version.find('.', start);
    std::string_view part = version.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty()) return std::nullopt;
    for (const char c : part)
      if (c < '0' || c > '9') return std::nullopt;
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
    parts.push_back(part);
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// <0, 0, >0 as a is below, equal to or above b; both without leading zeros.
int compare_number(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

bool is_newer_version(std::string_view published, std::string_view current) {
  const auto newer = parts_of(published);
  const auto older = parts_of(current);
  if (!newer || !older) return false;
  const std::size_t count = std::max(newer->size(), older->size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view a = i < newer->size() ? (*newer)[i] : "0";
    const std::string_view b = i < older->size() ? (*older)[i] : "0";
    if (const int order = compare_number(a, b); order != 0) return order > 0;
  }
  return false;
}

}  // namespace zephyra

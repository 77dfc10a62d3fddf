#include "talvik_proc/part_names.h"

#include "talvik_proc/text.h"

namespace zephyra {

namespace {

constexpr std::string_view kPart = ".part";
constexpr std::string_view kPartial = ".partial";
constexpr std::string_view kTrack = ".track";

// A number as this program writes it: digits with no leading zero, so "01" is not ours.
bool is_number(std::string_view text) {
  const auto value = parse_decimal(text);
  return value && *value >= 0 && std::to_string(*value) == text;
}

}  // namespace

std::string part_file_path(const std::string& path, int track, int64_t index) {
  return path + "." + std::to_string(track) + "." + std::to_string(index) + std::string(kPart);
}

std::string partial_file_path(const std::string& path, int track, int64_t index) {
  return part_file_path(path, track, index) + std::string(kPartial);
}

std::string track_file_path(const std::string& path, int track) {
  return path + "." + std::to_string(track) + std::string(kTrack);
}

bool is_part_file_name(std::string_view base, std::string_view name) {
  if (name.size() <= base.size() + 1 || !name.starts_with(base) || name[base.size()] != '.') return false;
  std::string_view rest = name.substr(base.size() + 1);
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || !is_number(rest.substr(0, dot))) return false;
  rest = rest.substr(dot);
  if (rest == kTrack) return true;
  if (rest.ends_with(kPartial)) rest.remove_suffix(kPartial.size());
  if (!rest.ends_with(kPart)) return false;
  rest.remove_suffix(kPart.size());
  return rest.size() > 1 && rest[0] == '.' && is_number(rest.substr(1));
}

}  // namespace zephyra

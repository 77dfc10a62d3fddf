// A DASH SegmentTemplate address ("seg-$RepresentationID$-$Number%05d$.m4s") filled in for one
// segment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephyra {

struct TemplateValues {
  std::string_view representation_id;
  int64_t bandwidth = 0;
  int64_t number = 0;
  int64_t time = 0;
};

// nullopt for an identifier it doesn't know, a width above 32 or a "$" left open.
std::optional<std::string> fill_dash_template(std::string_view pattern,
                                              const TemplateValues& values);

}  // namespace zephyra

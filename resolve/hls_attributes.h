// An HLS attribute list (RFC 8216, 4.2): NAME=value pairs split by commas, where a quoted value
// may hold commas of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephyra {

class HlsAttributes {
 public:
  explicit HlsAttributes(std::string_view list);
  // The value without its quotes; nullopt when the name is absent.
  std::optional<std::string> get(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace zephyra

// The command line of zephyra-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zephyra::cli {

struct Options {
  std::optional<std::string> dir;
  std::optional<int32_t> quality;  // 0 large, 1 medium, 2 small
  std::optional<int32_t> max;
  std::string pick = "all";        // "all" or numbers and ranges: "1,3,5-7"
  bool restore = false;
  std::vector<std::string> inputs;  // addresses or keywords
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty
  bool help = false;
};

ParseResult parse_options(const std::vector<std::string>& args);
std::string usage();

// The 1-based line numbers a --pick value selects among `count` candidates, in line order;
// nullopt when the value is malformed or names a line that isn't there.
std::optional<std::vector<int>> parse_pick(const std::string& pick, int count);

}  // namespace zephyra::cli

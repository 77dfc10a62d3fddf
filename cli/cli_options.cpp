#include "cli/cli_options.h"

#include <algorithm>
#include <set>


namespace zephyra::cli {

namespace {

std::optional<int32_t> whole_number(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
    return std::nullopt;
  return std::stoi(text);
}

}  // namespace

std::string usage() {
  return "usage: zephyra-cli [--dir D] [--quality large|medium|small] [--max N]\n"
         "                   [--pick all|LIST] [--restore] ADDRESS-OR-KEYWORD...\n"
         "  A watch-page address is downloaded; any other address, or a keyword (a search on\n"
         "  the site), lists the videos found, numbered; --pick chooses among them (e.g. 1,3,5-7).\n"
         "  --restore first resumes the queue stored by the last run.\n";
}

ParseResult parse_options(const std::vector<std::string>& args) {
  Options options;
  auto fail = [](std::string error) { return ParseResult{std::nullopt, std::move(error), false}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "-h" || arg == "--help") return {std::nullopt, "", true};
    if (arg == "--restore") {
      options.restore = true;
    } else if (arg == "--dir" || arg == "--quality" || arg == "--max" || arg == "--pick") {
      if (!has_value) return fail(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--dir") {
        options.dir = value;
      } else if (arg == "--pick") {
        options.pick = value;
      } else if (arg == "--max") {
        options.max = whole_number(value);
        if (!options.max) return fail("--max needs a whole number");
      } else {
        static const char* names[] = {"large", "medium", "small"};
        auto found = std::find(std::begin(names), std::end(names), value);
        if (found == std::end(names)) return fail("--quality is large, medium or small");
        options.quality = static_cast<int32_t>(found - std::begin(names));
      }
    } else if (arg == "--") {
      options.inputs.insert(options.inputs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (arg.size() > 1 && arg.rfind("--", 0) == 0) {
      return fail("unknown option " + arg);
    } else {
      options.inputs.push_back(arg);
    }
  }
  if (options.inputs.empty() && !options.restore) return fail("nothing to download");
  return {options, "", false};
}

std::optional<std::vector<int>> parse_pick(const std::string& pick, int count) {
  std::vector<int> all;
  if (pick == "all") {
    for (int i = 1; i <= count; ++i) all.push_back(i);
    return all;
  }
  std::set<int> chosen;
  std::string rest = pick + ",";
  std::size_t start = 0;
  for (std::size_t comma; (comma = rest.find(',', start)) != std::string::npos; start = comma + 1) {
    const std::string part = rest.substr(start, comma - start);
    const auto dash = part.find('-');
    auto first = whole_number(part.substr(0, dash));
    auto last = dash == std::string::npos ? first : whole_number(part.substr(dash + 1));
    if (!first || !last || *first < 1 || *last > count || *first > *last) return std::nullopt;
    for (int i = *first; i <= *last; ++i) chosen.insert(i);
  }
  return std::vector<int>(chosen.begin(), chosen.end());
}

}  // namespace zephyra::cli

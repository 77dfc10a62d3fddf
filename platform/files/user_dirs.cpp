#include "platform/files/user_dirs.h"

#include <fstream>

#include "platform/files/home_folder.h"
#include "text/lines.h"
#include "text/trim.h"

namespace zephyra {

namespace {

constexpr std::string_view kHome = "$HOME";
constexpr std::size_t kLongestFile = 64 * 1024;

// The value between the quotes with its escapes undone; nullopt for anything a plain quoted
// path would not hold (an unquoted value, a variable other than a leading $HOME, text after
// the closing quote).
std::optional<std::string> quoted_value(std::string_view value, std::string_view home) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string out;
  if (value.starts_with(kHome)) {
    const std::string_view rest = value.substr(kHome.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;  // $HOMEWARD is no $HOME
    out = std::string(home);
    while (!out.empty() && out.back() == '/') out.pop_back();
    if (rest.empty() && out.empty()) out = "/";  // the home folder is the root
    value = rest;
  } else if (!value.starts_with('/')) {
    return std::nullopt;  // relative paths are not allowed in this file
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      if (++i == value.size()) return std::nullopt;
      out += value[i];
    } else if (c == '"' || c == '$' || c == '`') {
      return std::nullopt;  // an unescaped quote ends the value early; variables aren't ours
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> user_dir_in(std::string_view dirs_text, std::string_view name,
                                       std::string_view home) {
  std::optional<std::string> found;
  for (const std::string& raw : split_lines(dirs_text)) {
    const std::string_view line = trim(raw, kBlanks);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.substr(0, equals) != name) continue;
    if (auto value = quoted_value(line.substr(equals + 1), home)) found = std::move(value);
  }
  return found;
}

std::optional<std::filesystem::path> user_dirs_file() {
  const std::optional<std::filesystem::path> config = config_folder();
  if (!config) return std::nullopt;
  return *config / "user-dirs.dirs";
}

std::optional<std::string> user_dir(std::string_view name) {
  const std::optional<std::filesystem::path> file = user_dirs_file();
  const std::optional<std::filesystem::path> home = home_folder();
  if (!file || !home) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  // The file holds a few short lines; a larger one (or a device in its place) is read no further.
  std::string text(kLongestFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return user_dir_in(text, name, home->string());
}

}  // namespace zephyra

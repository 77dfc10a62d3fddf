/*
 * Goes by the first character and asks for the home folder only after "~" or "~/", so a full path
 * works even where the home folder is unknown.
 */
#include "resolve/save_folder.h"

#include <optional>

#include "platform/files/home_folder.h"

namespace zephyra {

SaveFolder save_folder_path(std::string_view typed) {
  if (typed.empty()) return {.refused = "no save folder is set"};
  if (typed.front() == '/') return {.path = std::string(typed)};
  if (typed.front() != '~')
    return {.refused = "the save folder is not a full path: start it with / or ~/"};
  const std::string_view rest = typed.substr(1);
  if (!rest.empty() && rest.front() != '/')
    return {.refused = "the save folder is not a full path: ~name (another account's home) is not taken"};
  const std::optional<std::filesystem::path> home = home_folder();
  if (!home || !home->is_absolute()) return {.refused = "the home folder is not known"};
  // The rest is empty or starts with "/": "~/v" under "/home/u" gives "/home/u/v".
  return {.path = home->string() + std::string(rest)};
}

}  // namespace zephyra

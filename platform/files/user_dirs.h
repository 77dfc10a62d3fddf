// The desktop's user folders (the XDG user directories): the lines xdg-user-dirs writes into
// $XDG_CONFIG_HOME/user-dirs.dirs, such as XDG_VIDEOS_DIR="$HOME/Videos".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zephyra {

// The folder `name` (XDG_VIDEOS_DIR...) names in the text of a user-dirs.dirs file: the last
// well-formed line for it wins, as the shell that reads the file would have it. Well-formed is
// NAME="$HOME/path", NAME="$HOME" or NAME="/absolute/path", blanks around it allowed, with the
// shell's backslash escapes inside the quotes; $HOME is the only variable expanded (to `home`).
// Comments, blank lines and malformed lines are skipped. nullopt when no line names the folder.
std::optional<std::string> user_dir_in(std::string_view dirs_text, std::string_view name,
                                       std::string_view home);

// user-dirs.dirs in the configuration folder; nullopt when there is no configuration folder.
std::optional<std::filesystem::path> user_dirs_file();

// The folder `name` as the user's user-dirs.dirs names it, read on every call; nullopt when the
// file is missing, can't be read, names none, or has no home folder to expand $HOME with.
std::optional<std::string> user_dir(std::string_view name);

}  // namespace zephyra

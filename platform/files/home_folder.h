// The user's home folder, the one lookup both the settings store and the default download folder
// start from.
#pragma once

#include <filesystem>
#include <optional>

namespace zephyra {

// $HOME when set and not empty, else the account's folder in the password database; nullopt
// when neither names one.
std::optional<std::filesystem::path> home_folder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is absolute (the XDG rules ignore a
// relative one), else .config in the home folder; nullopt without either.
std::optional<std::filesystem::path> config_folder();

}  // namespace zephyra

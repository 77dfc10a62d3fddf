// Where the settings are stored, and the download folder a first start offers.
#pragma once

#include <string>

namespace zephyra {

inline constexpr const char* kSettingsKey = "\\SOFTWARE\\Talvik\\Zephyra\\Settings";

// The default download folder ("c:\MyVideo" and "C:\MyVideo" on Windows): the user's videos
// folder, XDG_VIDEOS_DIR as user-dirs.dirs names it (platform/files/user_dirs.h), else Videos in the
// home folder, $HOME or else the account's home; "Videos" alone when there is neither. The file
// and HOME are read on every call.
std::string default_download_dir();

}  // namespace zephyra

// Where the settings are stored, and the download folder a first start offers.
#pragma once

#include <string>

namespace zephyra {

inline constexpr const char* kSettingsKey = "\\SOFTWARE\\Talvik\\Zephyra\\Settings";

// The default download folder ("c:\MyVideo" and "C:\MyVideo" on Windows): MyVideo in the user's
// home folder, $HOME or else the account's home; "MyVideo" alone when there is neither. HOME is
// read on every call.
std::string default_download_dir();

}  // namespace zephyra

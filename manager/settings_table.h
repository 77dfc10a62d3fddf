// Every stored setting of the program, with its stored name, type and default: the one table
// the settings model keeps its values by and the store reads and writes them by. A new stored
// setting is one more row (and one more name in Setting).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/store/registry.h"

namespace zephyra {

// In table order: the order a load reads them and the dialog's OK writes them.
enum class Setting : std::size_t {
  qualitytosave,    // 0 large, 1 medium, 2 small
  infoforeachfile,  // "Make info file for each file"
  execafterdl,      // "Execute file after download"
  renametoor,       // "Rename files to original title"
  dllistB,          // "Download list of files"
  maxdls,           // maximum number of active downloads
  maxdls1page,      // maximum number of downloads from a page
  dirtosave,        // the download folder, as typed
  retries,          // how often a failed download is queued again (manager/retry_policy.h)
  notify,           // a desktop notification when a download ends while the window is inactive
  connections,      // connections per file: 0 as many as help, 1 one, N up to N
  audioonly,        // keep only the audio track of every video, remuxed without re-encoding
  speedlimit,       // KB/s for all downloads together while speedlimiton is set; 0: none
  speedlimiton,     // the speed limit applies
  watchclipboard,   // addresses copied in any program are offered for the queue
  closeaction,      // closing with downloads running: 0 ask, 1 stop them, 2 keep on in the tray
  windowleft,       // the main window's place and size at the last close; width 0: the written ones
  windowtop,
  windowwidth,
  windowheight,
  windowmaximized,
};

struct SettingEntry {
  Setting setting;
  std::string_view name;  // the stored value's name
  RegistryType type;
  // For numbers, what a load takes when nothing is stored; dirtosave takes
  // default_download_dir().
  int32_t default_number;
  // What the program holds before the first load: the dialog's boxes start clear and its
  // entries show "5" and "10", so the flags start at 0 though most default to 1 when loaded.
  int32_t initial_number;
};

inline constexpr std::array<SettingEntry, 21> kSettingTable{{
    {Setting::qualitytosave, "qualitytosave", RegistryType::kInteger, 0, 0},
    {Setting::infoforeachfile, "infoforeachfile", RegistryType::kInteger, 0, 0},
    {Setting::execafterdl, "execafterdl", RegistryType::kInteger, 0, 0},
    {Setting::renametoor, "renametoor", RegistryType::kInteger, 1, 0},
    {Setting::dllistB, "dllistB", RegistryType::kInteger, 1, 0},
    {Setting::maxdls, "maxdls", RegistryType::kInteger, 5, 5},
    {Setting::maxdls1page, "maxdls1page", RegistryType::kInteger, 10, 10},
    {Setting::dirtosave, "dirtosave", RegistryType::kString, 0, 0},
    {Setting::retries, "retries", RegistryType::kInteger, 3, 3},
    {Setting::notify, "notify", RegistryType::kInteger, 1, 1},
    {Setting::connections, "connections", RegistryType::kInteger, 0, 0},
    {Setting::audioonly, "audioonly", RegistryType::kInteger, 0, 0},
    {Setting::speedlimit, "speedlimit", RegistryType::kInteger, 0, 0},
    {Setting::speedlimiton, "speedlimiton", RegistryType::kInteger, 0, 0},
    {Setting::watchclipboard, "watchclipboard", RegistryType::kInteger, 0, 0},
    {Setting::closeaction, "closeaction", RegistryType::kInteger, 0, 0},
    {Setting::windowleft, "windowleft", RegistryType::kInteger, 0, 0},
    {Setting::windowtop, "windowtop", RegistryType::kInteger, 0, 0},
    {Setting::windowwidth, "windowwidth", RegistryType::kInteger, 0, 0},
    {Setting::windowheight, "windowheight", RegistryType::kInteger, 0, 0},
    {Setting::windowmaximized, "windowmaximized", RegistryType::kInteger, 0, 0},
}};

inline constexpr std::size_t index_of(Setting setting) { return static_cast<std::size_t>(setting); }
inline constexpr const SettingEntry& entry_of(Setting setting) { return kSettingTable[index_of(setting)]; }

static_assert([] {
  for (std::size_t i = 0; i < kSettingTable.size(); ++i)
    if (index_of(kSettingTable[i].setting) != i) return false;
  return true;
}(), "the table lists every setting at its own index");

}  // namespace zephyra

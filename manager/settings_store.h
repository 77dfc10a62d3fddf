// The settings store: the program's registry key (kSettingsKey) with the eight settings and the
// download list `dllist`, read into and written from the homes of settings.h. Every call opens
// the key on its own (creating it when missing) and closes it before it returns, so any thread
// may write; everything that touches SettingsControls belongs to the UI thread. Failures are
// results: nothing here throws but std::bad_alloc.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "manager/settings.h"
#include "platform/registry.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

inline constexpr std::string_view kDllistValue = "dllist";
inline constexpr const char* kInternetSettingsKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Where a setting lives while the program runs. The four flags have no variable: the dialog's
// boxes 1 to 4 hold them.
enum class SettingHome { qualitytosave, box1, box2, box3, box4, maxdls, maxdls1page, dirtosave };

struct SettingEntry {
  std::string_view name;  // the registry value
  RegistryType type;
  SettingHome home;
  int32_t default_number;  // for numbers; dirtosave defaults to default_download_dir()
};

// Every setting of the key but dllist, in the order a load reads them and a save writes them.
inline constexpr std::array<SettingEntry, 8> kSettingTable{{
    {"qualitytosave", RegistryType::kInteger, SettingHome::qualitytosave, 0},
    {"infoforeachfile", RegistryType::kInteger, SettingHome::box1, 0},
    {"execafterdl", RegistryType::kInteger, SettingHome::box2, 0},
    {"renametoor", RegistryType::kInteger, SettingHome::box3, 1},
    {"dllistB", RegistryType::kInteger, SettingHome::box4, 1},
    {"maxdls", RegistryType::kInteger, SettingHome::maxdls, 5},
    {"maxdls1page", RegistryType::kInteger, SettingHome::maxdls1page, 10},
    {"dirtosave", RegistryType::kString, SettingHome::dirtosave, 0},
}};

// The quality radio item that shows a stored quality: the nearest one above 2, none below 0.
int quality_radio_index(int32_t quality);

// Reads every setting into its home (absent ones take their defaults), then shows dirtosave in
// "Save to:" (its change handler runs when the text differs) and the two limits in decimal.
// A value of the wrong type, or a failed read, stops the load there: what was read stays, the
// rest and the refresh are skipped, and the result is false. When the key can't be opened the
// homes keep their values, the refresh still runs and the result is true.
bool load_settings(Settings& settings, SettingsControls& controls);

// Writes the seven values the dialog holds, in table order. The limit entries are read with
// parse_int (minus allowed, 0 by default). A parse or write failure stops there, keeping what was
// written before. true when all seven were written.
bool save_settings(const SettingsControls& controls);

// The "Save to:" entry's change handler: dirtosave takes the text, then the key gets it too.
// false when the write failed; the variable keeps the text either way.
bool save_to_changed(Settings& settings, const std::string& text);

// Every item's id followed by CR LF, in table order, read under the table's lock.
std::string format_dllist(const DownloadTable& table);
// What a save of the queue did. Tests and conditions read it as a bool.
struct QueueSave {
  bool stored = false;
  std::string reason;  // why nothing was written: the store's folder or file and what was said
  explicit operator bool() const { return stored; }
};

// Writes format_dllist to `dllist`. Safe from any thread: saves of the process run one at a time,
// each building its list and writing it, so the stored list is never older than a finished
// save's. Not stored, with the reason, when nothing was written.
QueueSave save_download_list(const DownloadTable& table);

struct RestoreRead {
  std::vector<std::string> ids;  // the saved queue, to be resolved again
  bool settings_loaded = false;  // load_settings ran and reached its end
};

// The reading half of the start-up restore: the saved ids, then load_settings. A dllist of the
// wrong type ends the reading silently before the load, so no ids and no settings come back.
RestoreRead read_restore_list_and_settings(Settings& settings, SettingsControls& controls);

// Writes MaxConnectionsPerServer as the text "16" into the Internet Settings key, whatever was
// there. false when it could not be written. Kept as the program has always done it, though
// nothing on this platform reads the value (README, "Kept on purpose").
bool write_internet_settings();

}  // namespace zephyra

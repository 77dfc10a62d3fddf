// The settings store: the program's registry key (kSettingsKey) with the settings of
// settings_table.h and the download list `dllist`, read into and written from the settings
// model. Every call opens the key on its own (creating it when missing) and closes it before it
// returns, so any thread may write. Failures are results: nothing here throws but
// std::bad_alloc.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <functional>
#include <optional>

#include "manager/settings.h"
#include "manager/settings_model.h"
#include "platform/store/registry.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

inline constexpr std::string_view kDllistValue = "dllist";
inline constexpr const char* kInternetSettingsKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The quality radio item that shows a stored quality: the nearest one above 2, none below 0.
int quality_radio_index(int32_t quality);

// Reads every setting into the model (SettingsModel::load): the start-up load, and what the
// dialog's OK ends with. Complete when it read to the end or the key can't be opened; the
// model's load observers refresh what shows the values.
SettingsLoad load_settings(SettingsModel& settings);

// What the settings dialog holds until OK: its quality item (-1 when none is chosen) and the
// texts of its two limit entries.
struct DialogEntries {
  int quality_index = -1;
  std::string limit1;  // maxdls
  std::string limit2;  // maxdls1page
};

// The range a limit entry of the dialog accepts: 0 or no limit at all would leave every download
// queued with no word why.
struct LimitRange {
  int32_t lowest;
  int32_t highest;
};
inline constexpr LimitRange kMaxdlsRange{1, 99};         // Edit1: active downloads
inline constexpr LimitRange kMaxdls1pageRange{1, 999};   // Edit2: downloads from one page

// The first limit entry (1 for maxdls, 2 for maxdls1page) that is not a whole number (digits
// only) within its range; nullopt when both are.
std::optional<int> limit_entry_problem(const DialogEntries& entries);

// The dialog's OK: the held values go into the model (the limits read with parse_int, minus
// allowed, 0 by default) and the seven dialog values are written in table order on the store's
// thread; a limit that can't be parsed stops there, keeping what was set and written before it.
// Then the key is read back into the model (load_settings), so the model shows what the store
// holds. `done` is told, on the store's thread, whether all seven were written and how the load
// went; the dialog closes only after a complete load.
void save_settings(SettingsModel& settings, const DialogEntries& entries,
                   std::function<void(bool all_written, const SettingsLoad&)> done);

// "Save to:" storing its folder (once typing pauses): dirtosave takes the text, then the key gets
// it too (on the store's thread; a failure is logged, the model keeps the text).
void save_to_changed(SettingsModel& settings, const std::string& text);

// Every item's id (another site's item: its address) followed by CR LF, in table order, read
// under the table's lock.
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
RestoreRead read_restore_list_and_settings(SettingsModel& settings);

// Writes MaxConnectionsPerServer as the text "16" into the Internet Settings key, whatever was
// there. false when it could not be written. Kept as the program has always done it, though
// nothing on this platform reads the value (README, "Kept on purpose").
bool write_internet_settings();

}  // namespace zephyra

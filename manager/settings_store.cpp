/*
 * Moves settings and the download list between the dialog, the model and the registry key.
 * Settings go through the SettingsModel, which does their reading and writing, while the download
 * list bypasses it and is written to the key directly, on the calling thread. At start-up
 * read_restore_list_and_settings reads the list first and only then loads the settings.
 */
#include "manager/settings_store.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "text/ascii.h"
#include "text/numbers.h"
#include "talvik_proc/text.h"

namespace zephyra {
int quality_radio_index(int32_t quality) {
  if (quality > 2) return 2;
  if (quality < 0) return -1;
  return quality;
}

SettingsLoad load_settings(SettingsModel& settings) { return settings.load(); }

std::optional<int> limit_entry_problem(const DialogEntries& entries) {
  const auto in_range = [](const std::string& text, LimitRange range) {
    // Nine digits at most keep std::stoi within int32_t, and an empty text would make it throw;
    // "0000000005" is refused for its length.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), is_ascii_digit)) return false;
    const int32_t value = std::stoi(text);
    return value >= range.lowest && value <= range.highest;
  };
  if (!in_range(entries.limit1, kMaxdlsRange)) return 1;
  if (!in_range(entries.limit2, kMaxdls1pageRange)) return 2;
  return std::nullopt;
}

void save_settings(SettingsModel& settings, const DialogEntries& entries,
                   std::function<void(bool, const SettingsLoad&)> done) {
  std::vector<Setting> written{Setting::qualitytosave, Setting::infoforeachfile,
                               Setting::execafterdl, Setting::renametoor, Setting::dllistB};
  // An index of -1, nothing chosen, is stored as it is, and quality_radio_index gives -1 for it
  // again.
  settings.set(Setting::qualitytosave, entries.quality_index);
  bool parsed = false;
  if (const std::optional<int32_t> maxdls = parse_int(entries.limit1, true, 0)) {
    settings.set(Setting::maxdls, *maxdls);
    written.push_back(Setting::maxdls);
    // Reached only when limit1 parsed. With "5" and a limit2 that can't be parsed, maxdls is set
    // and queued for writing, maxdls1page is not, and done gets false.
    if (const std::optional<int32_t> per_page = parse_int(entries.limit2, true, 0)) {
      settings.set(Setting::maxdls1page, *per_page);
      written.push_back(Setting::maxdls1page);
      parsed = true;
    }
  }
  settings.store_then_load(std::move(written),
                           [parsed, done = std::move(done)](bool stored, const SettingsLoad& load) {
                             if (done) done(parsed && stored, load);
                           });
}

void save_to_changed(SettingsModel& settings, const std::string& text) {
  settings.set(Setting::dirtosave, text);
  settings.store({Setting::dirtosave});
}

std::string format_dllist(const DownloadTable& table) {
  std::string text;
  table.walk([&text](int, const Tinetfile& item) {
    // Another site's video is known by its address alone.
    text += item.address.empty() ? item.id : item.address;
    // Each item ends its line, the last one too: ids a and b give "a\r\nb\r\n".
    text += "\r\n";
    return true;
  });
  return text;
}

QueueSave save_download_list(const DownloadTable& table) {
  // Building and writing are one step: a list built before another thread's append and written
  // after that thread's save would drop its id from the stored queue.
  static std::mutex save_mutex;
  const std::lock_guard<std::mutex> saving(save_mutex);
  // The table's lock is taken inside save_mutex and let go before the registry write; a caller
  // holding it already would reverse that order.
  const std::string text = format_dllist(table);
  QueueSave save;
  std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey, &save.reason);
  if (!key) return save;
  save.stored = key->write_string(kDllistValue, text);
  if (!save.stored) save.reason = registry_file().value_or("").string() + ": " + key->last_error();
  return save;
}

RestoreRead read_restore_list_and_settings(SettingsModel& settings) {
  RestoreRead read;
  {
    const std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey);
    if (key) {
      RegistryStatus status = RegistryStatus::kFailed;
      const std::optional<std::string> text = key->read_string(kDllistValue, &status);
      if (text)
        read.ids = split_lines(*text);  // an empty line between two breaks is an item
      else if (status != RegistryStatus::kMissing)
        return read;  // a list that can't be read ends the whole reading, settings included
    }
  }
  // The key opened above is closed by now; load_settings opens its own. A missing key or a missing
  // list still gets here, with no ids.
  read.settings_loaded = load_settings(settings).complete;
  return read;
}

bool write_internet_settings() {
  std::optional<RegistryKey> key = RegistryKey::open(kInternetSettingsKey);
  return key && key->write_string("MaxConnectionsPerServer", "16");
}

}  // namespace zephyra

#include "manager/settings_store.h"

#include <mutex>
#include <optional>

#include "talvik_proc/text.h"

namespace zephyra {
namespace {

constexpr std::string_view kDirtosaveValue = kSettingTable[7].name;
static_assert(kSettingTable[7].home == SettingHome::dirtosave);

int box_number(SettingHome home) {
  switch (home) {
    case SettingHome::box1: return 1;
    case SettingHome::box2: return 2;
    case SettingHome::box3: return 3;
    case SettingHome::box4: return 4;
    default: return 0;
  }
}

void apply_number(SettingHome home, int32_t value, Settings& settings, SettingsControls& controls) {
  switch (home) {
    case SettingHome::qualitytosave:
      // Out-of-range values stay in the variable; the resolver decides what they select.
      settings.qualitytosave = value;
      controls.set_quality_index(quality_radio_index(value));
      break;
    case SettingHome::box1:
    case SettingHome::box2:
    case SettingHome::box3:
    case SettingHome::box4:
      controls.set_box(box_number(home), value != 0);
      break;
    case SettingHome::maxdls: settings.maxdls = value; break;
    case SettingHome::maxdls1page: settings.maxdls1page = value; break;
    case SettingHome::dirtosave: break;
  }
}

// Reads one value into its home; false when the load has to stop here.
bool load_entry(const RegistryKey& key, const SettingEntry& entry, Settings& settings,
                SettingsControls& controls) {
  RegistryStatus status = RegistryStatus::kFailed;
  if (entry.type == RegistryType::kString) {
    std::optional<std::string> text = key.read_string(entry.name, &status);
    if (!text && status != RegistryStatus::kMissing) return false;
    settings.set_dirtosave(text ? std::move(*text) : default_download_dir());
    return true;
  }
  const std::optional<int32_t> number = key.read_integer(entry.name, &status);
  if (!number && status != RegistryStatus::kMissing) return false;
  apply_number(entry.home, number.value_or(entry.default_number), settings, controls);
  return true;
}

// What the dialog shows for a numeric setting; nullopt when a limit entry can't be parsed.
std::optional<int32_t> dialog_value(SettingHome home, const SettingsControls& controls) {
  switch (home) {
    case SettingHome::qualitytosave: return controls.quality_index();
    case SettingHome::maxdls: return parse_int(controls.limit_text(1), true, 0);
    case SettingHome::maxdls1page: return parse_int(controls.limit_text(2), true, 0);
    case SettingHome::dirtosave: return std::nullopt;
    default: return controls.box(box_number(home)) ? 1 : 0;
  }
}

}  // namespace

int quality_radio_index(int32_t quality) {
  if (quality > 2) return 2;
  if (quality < 0) return -1;
  return quality;
}

bool load_settings(Settings& settings, SettingsControls& controls) {
  {
    // Closed before the refresh, whose change handler opens the key again.
    const std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey);
    if (key) {
      for (const SettingEntry& entry : kSettingTable)
        if (!load_entry(*key, entry, settings, controls)) return false;
    }
  }
  controls.set_save_to_text(settings.dirtosave());
  controls.set_limit_text(1, std::to_string(settings.maxdls.load()));
  controls.set_limit_text(2, std::to_string(settings.maxdls1page.load()));
  return true;
}

bool save_settings(const SettingsControls& controls) {
  std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey);
  if (!key) return false;
  for (const SettingEntry& entry : kSettingTable) {
    // "Save to:" writes dirtosave itself on every change.
    if (entry.home == SettingHome::dirtosave) continue;
    const std::optional<int32_t> value = dialog_value(entry.home, controls);
    if (!value || !key->write_integer(entry.name, *value)) return false;
  }
  return true;
}

bool save_to_changed(Settings& settings, const std::string& text) {
  settings.set_dirtosave(text);
  std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey);
  return key && key->write_string(kDirtosaveValue, text);
}

std::string format_dllist(const DownloadTable& table) {
  std::string text;
  table.walk([&text](int, const Tinetfile& item) {
    text += item.id;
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
  const std::string text = format_dllist(table);
  QueueSave save;
  std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey, &save.reason);
  if (!key) return save;
  save.stored = key->write_string(kDllistValue, text);
  if (!save.stored) save.reason = registry_file().value_or("").string() + ": " + key->last_error();
  return save;
}

RestoreRead read_restore_list_and_settings(Settings& settings, SettingsControls& controls) {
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
  read.settings_loaded = load_settings(settings, controls);
  return read;
}

bool write_internet_settings() {
  std::optional<RegistryKey> key = RegistryKey::open(kInternetSettingsKey);
  return key && key->write_string("MaxConnectionsPerServer", "16");
}

}  // namespace zephyra

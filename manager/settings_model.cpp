/*
 * Holds the settings in memory behind one lock, copies them to and from the registry key, and
 * tells observers about it. A change goes through set_value, which checks and keeps the value
 * under values_mutex_ and lets go of it before tell() hands a telling to the teller. Storing
 * snapshots the values on the calling thread and queues the write on writer_, while load() first
 * waits for that queue. Observers live in a shared Audience, whose own mutex lets tell() and
 * forget() agree on who may still be called.
 */
#include "manager/settings_model.h"

#include <memory>
#include <optional>
#include <utility>

#include "manager/settings.h"
#include "platform/log/log.h"

namespace zephyra {

// The source gives up its model pointer, so only the new owner calls forget() when destroyed.
SettingsModel::Observation::Observation(Observation&& other) noexcept
    : model_(std::exchange(other.model_, nullptr)), id_(other.id_) {}

SettingsModel::Observation& SettingsModel::Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    if (model_) model_->forget(id_);
    model_ = std::exchange(other.model_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

SettingsModel::Observation::~Observation() {
  if (model_) model_->forget(id_);
}

SettingsModel::SettingsModel() {
  for (const SettingEntry& entry : kSettingTable) {
    if (entry.type == RegistryType::kString)
      values_[index_of(entry.setting)] = default_download_dir();
    else
      values_[index_of(entry.setting)] = entry.initial_number;
  }
}

// Queued jobs can use this model, as the one from store_then_load does, so they run while every
// member is still alive.
SettingsModel::~SettingsModel() { writer_.flush(); }

int32_t SettingsModel::number(Setting setting) const {
  std::lock_guard lock(values_mutex_);
  const int32_t* value = std::get_if<int32_t>(&values_[index_of(setting)]);
  return value ? *value : 0;
}

std::string SettingsModel::text(Setting setting) const {
  std::lock_guard lock(values_mutex_);
  const std::string* value = std::get_if<std::string>(&values_[index_of(setting)]);
  return value ? *value : std::string();
}

bool SettingsModel::set(Setting setting, int32_t value) {
  return set_value(setting, value);
}

bool SettingsModel::set(Setting setting, std::string_view value) {
  return set_value(setting, std::string(value));
}

bool SettingsModel::set_value(Setting setting, Value value) {
  const SettingEntry& entry = entry_of(setting);
  // The kind must match the table row; the std::get on a flag below relies on it, flags being
  // integer rows.
  if ((entry.type == RegistryType::kString) != std::holds_alternative<std::string>(value)) return false;
  // Flags are stored as 0 or 1 whatever number set them.
  const bool is_flag = setting >= Setting::infoforeachfile && setting <= Setting::dllistB;
  if (is_flag) value = std::get<int32_t>(value) != 0 ? 1 : 0;
  {
    std::lock_guard lock(values_mutex_);
    Value& home = values_[index_of(setting)];
    // Compared after a flag is reduced: setting 7 on a flag holding 1 changes nothing and tells
    // nobody.
    if (home == value) return false;
    home = std::move(value);
  }
  tell([setting](const Observers& observers) {
    if (observers.on_change) observers.on_change(setting);
  });
  return true;
}

SettingsLoad SettingsModel::load() {
  // The wait stays out of load_now(), which store_then_load runs on the store's thread, where
  // waiting for the queue would mean waiting for itself.
  writer_.flush();
  return load_now();
}

SettingsLoad SettingsModel::load_now() {
  SettingsLoad outcome;
  {
    // Closed before the observers run: they may write the key again.
    const std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey);
    if (key) {
      // A stop leaves read at the failing row's index: if maxdls, row 5, can't be read, rows 0 to
      // 4 are applied and applied(Setting::maxdls) is 5 < 5, false.
      for (const SettingEntry& entry : kSettingTable) {
        RegistryStatus status = RegistryStatus::kFailed;
        if (entry.type == RegistryType::kString) {
          std::optional<std::string> text = key->read_string(entry.name, &status);
          if (!text && status != RegistryStatus::kMissing) break;
          set_value(entry.setting, text ? std::move(*text) : default_download_dir());
        } else {
          const std::optional<int32_t> number = key->read_integer(entry.name, &status);
          if (!number && status != RegistryStatus::kMissing) break;
          set_value(entry.setting, number.value_or(entry.default_number));
        }
        ++outcome.read;
      }
      if (outcome.read < kSettingTable.size())
        log::warn("settings", std::string(kSettingTable[outcome.read].name) +
                                  " can't be read as stored; the load stopped there");
    }
    // Without a key this is complete with read at 0, so applied() is false for every setting.
    outcome.complete = !key || outcome.read == kSettingTable.size();
  }
  tell([outcome](const Observers& observers) {
    if (observers.on_load) observers.on_load(outcome);
  });
  return outcome;
}

void SettingsModel::store(std::vector<Setting> settings, std::function<void(bool)> done) {
  // Taken now: each write stores the value as it was when asked for.
  std::vector<std::pair<Setting, Value>> values;
  {
    std::lock_guard lock(values_mutex_);
    for (Setting setting : settings) values.emplace_back(setting, values_[index_of(setting)]);
  }
  writer_.post([values = std::move(values), done = std::move(done)] {
    bool stored = false;
    std::string why;
    std::optional<RegistryKey> key = RegistryKey::open(kSettingsKey, &why);
    if (key) {
      stored = true;
      for (const auto& [setting, value] : values) {
        const std::string_view name = entry_of(setting).name;
        const bool written = std::holds_alternative<std::string>(value)
                                 ? key->write_string(name, std::get<std::string>(value))
                                 : key->write_integer(name, std::get<int32_t>(value));
        if (!written) {
          why = std::string(name) + ": " + key->last_error();
          stored = false;
          break;
        }
      }
    }
    if (!stored) log::warn("settings", "not stored: " + why);
    if (done) done(stored);
  });
}

void SettingsModel::store_then_load(std::vector<Setting> settings,
                                    std::function<void(bool, const SettingsLoad&)> done) {
  // Shared by two queued jobs; the second reads it after the first has run, since the writer keeps
  // their order.
  auto stored = std::make_shared<bool>(false);
  store(std::move(settings), [stored](bool all) { *stored = all; });
  writer_.post([this, stored, done = std::move(done)] {
    const SettingsLoad outcome = load_now();
    if (done) done(*stored, outcome);
  });
}

SettingsModel::Observation SettingsModel::observe(ChangeObserver on_change, LoadObserver on_load) {
  std::lock_guard lock(audience_->mutex);
  const int id = audience_->next_id++;
  audience_->observers.emplace(id, Observers{std::move(on_change), std::move(on_load)});
  return Observation(this, id);
}

void SettingsModel::set_teller(Teller teller) {
  std::lock_guard lock(teller_mutex_);
  teller_ = std::move(teller);
}

void SettingsModel::tell(std::function<void(const Observers&)> each) {
  Teller teller;
  {
    std::lock_guard lock(teller_mutex_);
    // Copied so the teller runs without teller_mutex_ and may itself call set_teller().
    teller = teller_;
  }
  // Holds the audience rather than this, since a teller may run it after the model is gone.
  auto telling = [audience = audience_, each = std::move(each)] { audience->tell(each); };
  if (teller)
    teller(std::move(telling));
  else
    telling();
}

void SettingsModel::Audience::tell(const std::function<void(const Observers&)>& each) {
  const std::thread::id me = std::this_thread::get_id();
  std::vector<int> ids;
  {
    std::lock_guard lock(mutex);
    // Only ids are taken: an observer added during this telling waits for the next one.
    for (const auto& [id, observers] : observers) ids.push_back(id);
    // With the default teller, a set() from inside an observer nests a telling on the same thread,
    // so me may be in here twice.
    telling.insert(me);
  }
  for (const int id : ids) {
    Observers now;
    {
      // Looked up at its turn: an observer may end an observation (its own included) meanwhile.
      std::lock_guard lock(mutex);
      const auto found = observers.find(id);
      if (found == observers.end()) continue;
      now = found->second;
    }
    try {
      each(now);
    } catch (...) {
      log::swallowed("settings: an observer");  // the others are still told
    }
  }
  {
    std::lock_guard lock(mutex);
    // Erases one entry by iterator; erasing by value would also drop an outer telling of this
    // thread.
    telling.erase(telling.find(me));
  }
  told.notify_all();
}

void SettingsModel::Audience::forget(int id) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(mutex);
  // Removal comes first so later lookups miss the id; the wait then covers a copy already taken.
  // With telling holding A, A, B, thread A counts 2 of 3 and waits until B ends.
  observers.erase(id);
  // A telling of this very thread is the caller's own, further up its stack: not waited for.
  told.wait(lock, [&] { return telling.count(me) == telling.size(); });
}

}  // namespace zephyra

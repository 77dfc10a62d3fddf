// The one home of every setting while the program runs, in the manner of a preferences model:
// one value per row of kSettingTable, typed get and set, observers told only when a value really
// changes, and the settings key written on the store's own thread (store_writer.h), so no write
// ever holds up the UI thread. Readers on any thread (the scheduler tick, the resolver through
// ResolverSettings, zephyra-cli) read here; nothing else keeps a copy.
//
// Setting a value changes the program at once but stores nothing: what is stored, and when,
// stays with the callers that always did it (the dialog's OK, the "Save to:" entry). That is how
// the dialog's boxes stay the homes of the four flags: a box writes its flag here the moment it
// is ticked, so a ticked "Execute file after download" acts at the next tick even when the dialog
// is then cancelled, and the next start reads the stored state again. The quality item and the
// two limit entries stay in the dialog until OK, as they always did.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "manager/settings_table.h"
#include "manager/store_writer.h"
#include "resolve/resolver_settings.h"

namespace zephyra {

// How far a load got. A value of the wrong type, or one that can't be read, stops the load at
// it: the values before it are applied, it and the later ones are not, and `complete` is false.
// A key that can't be opened leaves every value as it was and is complete.
struct SettingsLoad {
  bool complete = false;
  std::size_t read = 0;  // rows of kSettingTable applied, in table order
  bool applied(Setting setting) const { return index_of(setting) < read; }
};

class SettingsModel final : public ResolverSettings {
 public:
  using ChangeObserver = std::function<void(Setting)>;
  using LoadObserver = std::function<void(const SettingsLoad&)>;

  // Ends an observation when it goes; movable.
  class Observation {
   public:
    Observation() = default;
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    ~Observation();

   private:
    friend class SettingsModel;
    Observation(SettingsModel* model, int id) : model_(model), id_(id) {}
    SettingsModel* model_ = nullptr;
    int id_ = 0;
  };

  // Every value at its initial_number, dirtosave at default_download_dir().
  SettingsModel();
  // Writes what was asked for before it returns.
  ~SettingsModel() override;
  SettingsModel(const SettingsModel&) = delete;
  SettingsModel& operator=(const SettingsModel&) = delete;

  // A number, or a flag as 0 and 1 (any other stored number reads as 1); 0 for dirtosave.
  int32_t number(Setting setting) const;
  bool flag(Setting setting) const { return number(setting) != 0; }
  // dirtosave; empty for the others.
  std::string text(Setting setting) const;

  // In memory only. A flag takes 0 or 1. true when the value changed, once the observers' telling
  // was handed to the teller (with the default teller: after every observer was told). A number
  // for dirtosave or a text for a number is refused (false).
  bool set(Setting setting, int32_t value);
  bool set(Setting setting, std::string_view value);

  int32_t qualitytosave() const override { return number(Setting::qualitytosave); }
  std::string dirtosave() const override { return text(Setting::dirtosave); }
  bool audio_only() const override { return flag(Setting::audioonly); }

  // Reads the settings key into the values, in table order, after every write asked for before;
  // absent values take their defaults. Nothing is written, defaults included. Load observers are
  // told the outcome through the teller.
  SettingsLoad load();
  // Writes `settings`, as they are now, in that order on the store's thread; a failed write
  // stops there (the earlier ones stay written). `done` is told whether all were written, on the
  // store's thread.
  void store(std::vector<Setting> settings, std::function<void(bool stored)> done = {});
  // store(), then load() on the store's thread; `done` gets both outcomes there.
  void store_then_load(std::vector<Setting> settings,
                       std::function<void(bool stored, const SettingsLoad&)> done);
  // Returns once every write and load asked for before it has run.
  void flush() { writer_.flush(); }
  // Runs `job` on the store's thread after the writes asked for before it (the history's
  // records, manager/history_record.h).
  void run_on_store_thread(std::function<void()> job) { writer_.post(std::move(job)); }

  // Runs one telling of the observers on the thread it stands for: at once when called there,
  // else handed to that thread, in order.
  using Teller = std::function<void(std::function<void()> telling)>;
  // Where the observers are told from now on. None (the default): at once on the thread that
  // changed a value or ran a load (the store's thread for store_then_load), as zephyra-cli and
  // the tests want. The window gives one for its UI thread, which then never waits for the store.
  void set_teller(Teller teller);

  // Observers are told through the teller, never under the values' lock nor under a lock of the
  // observers: they may read and set values and start or end observations. On the teller's
  // thread an observation may end at any time; from another thread its end waits for a telling
  // running there.
  [[nodiscard]] Observation observe(ChangeObserver on_change, LoadObserver on_load = {});

 private:
  using Value = std::variant<int32_t, std::string>;
  struct Observers {
    ChangeObserver on_change;
    LoadObserver on_load;
  };
  // The observers and the tellings running now; shared with the tellings a teller holds, which
  // may run after the model went (and then tell nobody).
  struct Audience {
    std::mutex mutex;
    std::condition_variable told;          // a telling ended
    std::map<int, Observers> observers;    // mutex
    int next_id = 1;                       // mutex
    std::multiset<std::thread::id> telling;  // mutex: the threads in a telling now, once each
    void tell(const std::function<void(const Observers&)>& each);
    // Returns once no telling on another thread can still call the observer.
    void forget(int id);
  };

  SettingsLoad load_now();
  bool set_value(Setting setting, Value value);
  void tell(std::function<void(const Observers&)> each);
  void forget(int id) { audience_->forget(id); }

  mutable std::mutex values_mutex_;
  std::array<Value, kSettingTable.size()> values_;  // values_mutex_

  const std::shared_ptr<Audience> audience_ = std::make_shared<Audience>();
  std::mutex teller_mutex_;
  Teller teller_;  // teller_mutex_; empty: at once

  StoreWriter writer_;  // last: it ends, writing what is queued, before the values go
};

}  // namespace zephyra

#include "platform/store/store_damage.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/program/immortal.h"
#include "platform/log/log.h"

namespace zephyra::store_damage {
namespace {

// The files SQLite keeps beside a database belong to its bytes: a log left at the old name would
// be folded into the fresh store.
constexpr const char* kSidecars[] = {"-wal", "-journal", "-shm"};

using Listener = std::function<void(const SetAside&)>;

struct State {
  std::shared_mutex files;  // alone while a store is set aside, shared by every open
  std::atomic<bool> allowed{false};
  std::mutex watch_mutex;
  std::vector<std::pair<int, std::shared_ptr<Listener>>> listeners;  // watch_mutex
  std::vector<SetAside> done;                                         // watch_mutex: oldest first
  int next_id = 1;                                                    // watch_mutex
};

// Never destroyed: a thread no owner joins (a test's own) may meet the store while the program
// exits; the programs' threads are all joined before main returns.
State& state() {
  static Immortal<State> immortal;
  return immortal.value;
}

std::string stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0)
    return std::to_string(now);
  return text;
}

// FILE.damaged-STAMP, with "-2", "-3"... after it when a store was set aside in the same second;
// neither the name nor its sidecars' names are in use. Empty when every try is taken.
std::string free_name(const std::string& file) {
  const std::string base = file + ".damaged-" + stamp();
  for (int n = 1; n <= 1000; ++n) {
    std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    bool used = files::is_name_taken(name);
    for (const char* sidecar : kSidecars) used = used || files::is_name_taken(name + sidecar);
    if (!used) return name;
  }
  return {};
}

// 0, or the errno. Never over a file that is there: what was kept before stays kept.
int rename_to_free(const std::string& from, const std::string& to) {
  int error = 0;
  if (files::rename_no_replace(from, to, &error)) return 0;
  if (error != EINVAL && error != ENOSYS) return error;
  // A file system that can't promise it: the name was free a moment ago, under the lock.
  return files::rename(from, to, &error) ? 0 : error;
}

std::string system_message(int error) { return std::error_code(error, std::generic_category()).message(); }

void tell(const SetAside& event) {
  State& s = state();
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    std::lock_guard lock(s.watch_mutex);
    s.done.push_back(event);
    for (const auto& [id, listener] : s.listeners) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) {
    try {
      (*listener)(event);
    } catch (...) {
      log::swallowed("store: telling of a store set aside");
    }
  }
}

}  // namespace

bool is_damage(int code) {
  if (code == SQLITE_CORRUPT_VTAB) return false;
  return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

void allow_setting_aside(bool allowed) { state().allowed = allowed; }

namespace {
thread_local int openings = 0;  // how many openings this thread is inside
}  // namespace

Opening::Opening() {
  if (openings++ == 0) lock_ = std::shared_lock(state().files);
}
Opening::~Opening() { --openings; }

bool noticed(sqlite3* db, int code) {
  if (db == nullptr || !is_damage(code) || openings > 0) return false;
  const char* name = sqlite3_db_filename(db, "main");
  if (name == nullptr || *name == '\0') return false;
  const std::string file = name;
  const std::string reason = sqlite3_errstr(code);
  State& s = state();
  if (!s.allowed) {
    log::warn("store", file + " is damaged (" + reason + "); the program that owns it sets it aside");
    return false;
  }
  std::string kept;
  {
    std::unique_lock alone(s.files);
    // Moved since this connection opened it: another failure set it aside first.
    int moved = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0)
      return true;
    kept = free_name(file);
    const int error = kept.empty() ? EEXIST : rename_to_free(file, kept);
    if (error != 0) {
      log::error("store", file + " is damaged (" + reason + ") and can't be set aside: " +
                              system_message(error));
      return false;
    }
    for (const char* sidecar : kSidecars) {
      if (!files::is_name_taken(file + sidecar)) continue;
      if (int error = 0; !files::rename(file + sidecar, kept + sidecar, &error))
        log::error("store", file + sidecar + " can't be set aside: " + system_message(error));
    }
  }
  log::warn("store", file + " is damaged (" + reason + "): kept as " + kept + ", a fresh store is made");
  tell({file, kept, reason});
  return true;
}

Watch::Watch(Watch&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

Watch& Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    Watch gone(std::move(*this));
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Watch::~Watch() {
  if (id_ == 0) return;
  State& s = state();
  std::lock_guard lock(s.watch_mutex);
  std::erase_if(s.listeners, [this](const auto& entry) { return entry.first == id_; });
}

Watch watch(std::function<void(const SetAside&)> listener) {
  State& s = state();
  auto shared = std::make_shared<Listener>(std::move(listener));
  std::vector<SetAside> earlier;
  int id = 0;
  {
    std::lock_guard lock(s.watch_mutex);
    id = s.next_id++;
    s.listeners.emplace_back(id, shared);
    earlier = s.done;
  }
  for (const SetAside& event : earlier) (*shared)(event);
  return Watch(id);
}

}  // namespace zephyra::store_damage

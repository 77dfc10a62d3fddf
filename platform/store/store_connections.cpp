#include "platform/store/store_connections.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/program/immortal.h"
#include "platform/store/store_damage.h"

namespace zephyra::store_connections {
namespace {

// Enough for the threads that meet the store at once (a resolution, the store's own thread, a
// window or the command line's loop); more would only hold file handles.
constexpr std::size_t kMostIdle = 4;

// Which file a connection was opened on: its name, and the file itself, so a store deleted or
// replaced under the same name is opened anew.
struct Identity {
  std::string file;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

bool identify(const std::string& file, Identity& identity) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  identity = {file, info.st_dev, info.st_ino};
  return true;
}

struct Pool {
  std::mutex mutex;
  std::unordered_map<sqlite3*, Identity> adopted;  // mutex: every kept connection, idle or in use
  std::deque<sqlite3*> idle;                       // mutex: oldest first
  bool closed = false;  // mutex: the process is ending; a connection given back now is closed
};

// Never destroyed: a thread no owner joins (a test's own) may give a connection back while the
// program exits; the programs' threads are all joined before main returns.
Pool& pool() {
  static Immortal<Pool> immortal;
  return immortal.value;
}

// No transaction open and no statement midway. Statements may be left prepared: the full-text
// index keeps its own on the connection for as long as it is open.
bool clean(sqlite3* db) {
  if (sqlite3_get_autocommit(db) == 0) return false;
  for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement != nullptr;
       statement = sqlite3_next_stmt(db, statement))
    if (sqlite3_stmt_busy(statement) != 0) return false;
  return true;
}

// Folds the whole log into the database file and empties it before the close: SQLite's own close
// does that only for the store's last connection, and another program's open one is enough to
// leave megabytes on disk. A writer of another program is not waited for long. Never on a file
// set aside under the connection: SQLite finds a log by the store's name, so the fold would take
// the fresh store's log into the kept file and empty it. Setting aside waits for the opening.
void close_folded(sqlite3* db) noexcept {
  {
    const store_damage::Opening opening;
    int moved = 1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved == 0) {
      sqlite3_busy_timeout(db, 200);
      sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_close(db);
}

void close_all(bool for_good) noexcept {
  Pool& p = pool();
  std::deque<sqlite3*> idle;
  {
    std::lock_guard lock(p.mutex);
    if (for_good) p.closed = true;
    for (sqlite3* db : p.idle) p.adopted.erase(db);
    idle.swap(p.idle);
  }
  for (sqlite3* db : idle) close_folded(db);
}

// At the process's end: a key let go after this (a static's, destroyed later) is closed too.
void close_at_exit() noexcept { close_all(true); }

}  // namespace

sqlite3* take(const std::string& file) {
  Identity now;
  const bool there = identify(file, now);
  Pool& p = pool();
  std::vector<sqlite3*> stale;
  sqlite3* found = nullptr;
  {
    std::lock_guard lock(p.mutex);
    for (auto it = p.idle.begin(); it != p.idle.end();) {
      const Identity& kept = p.adopted.at(*it);
      if (kept.file != file) {
        ++it;
      } else if (there && kept == now) {
        if (found == nullptr) {
          found = *it;
          it = p.idle.erase(it);
        } else {
          ++it;
        }
      } else {
        // The file under this name is gone or another one now: its old connection is of no use.
        stale.push_back(*it);
        p.adopted.erase(*it);
        it = p.idle.erase(it);
      }
    }
  }
  // SQLite leaves the log of a store moved or deleted under an open connection alone at its close.
  for (sqlite3* db : stale) sqlite3_close(db);
  return found;
}

void adopt(sqlite3* db, const std::string& file) {
  Identity identity;
  if (db == nullptr || !identify(file, identity)) return;
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit(close_at_exit); });
  p.adopted[db] = std::move(identity);
}

void give_back(sqlite3* db) noexcept {
  if (db == nullptr) return;
  const bool reusable = clean(db);
  Pool& p = pool();
  sqlite3* closed = db;  // what this call closes: the connection itself, or the oldest kept
  {
    std::lock_guard lock(p.mutex);
    const auto known = p.adopted.find(db);
    if (known != p.adopted.end() && reusable && !p.closed) {
      try {
        p.idle.push_back(db);
        closed = nullptr;
      } catch (...) {
        // No room to keep it: it is closed like any other.
      }
    }
    if (closed != nullptr) {
      if (known != p.adopted.end()) p.adopted.erase(known);
    } else if (p.idle.size() > kMostIdle) {
      closed = p.idle.front();
      p.adopted.erase(closed);
      p.idle.pop_front();
    }
  }
  // Outside the lock: the close folds the log into the database file.
  if (closed != nullptr) close_folded(closed);
}

void close_idle() noexcept { close_all(false); }

}  // namespace zephyra::store_connections

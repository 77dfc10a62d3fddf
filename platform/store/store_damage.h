// A settings store that SQLite finds malformed, or no database at all, fails every read and
// write of the program's life without a word. So it is set aside under a dated name, kept for the
// person (nothing here deletes it), and the next open makes a fresh store. Only the store's owner,
// the program that holds its instance lock, sets a store aside; a reader beside it (zephyra-cli
// --history) reports the damage as its failure. Errors that pass (busy, locked, can't open,
// read-only, input/output) are never damage.
#pragma once

#include <functional>
#include <shared_mutex>
#include <string>

struct sqlite3;

namespace zephyra::store_damage {

// SQLITE_CORRUPT and SQLITE_NOTADB with their extended codes, but for the full-text index's own
// SQLITE_CORRUPT_VTAB: that index is rebuilt from the history and says nothing of the file.
bool is_damage(int code);

// Whether this process may set the store aside: the programs allow it once they hold the store's
// instance lock. Off at the start.
void allow_setting_aside(bool allowed);

struct SetAside {
  std::string file;     // the store's path
  std::string kept_as;  // where its bytes are now
  std::string reason;   // what SQLite said ("file is not a database")
};

// A call on `db`, a connection to the store, failed with `code`. When that is damage and setting
// aside is allowed, the file `db` is on, with its -wal, -shm and -journal, is renamed to
// FILE.damaged-YYYYMMDD-HHMMSS in its folder, once: a file another connection's failure has moved
// already is left where it is. true when the file `db` is on is no longer at its name (set aside
// now or before), so an open anew makes a fresh store.
bool noticed(sqlite3* db, int code);

// Held while a connection is opened and set up: setting aside waits for every open to end and
// holds off new ones, so no open is midway (making a -wal or -shm beside the store) while the
// files move. A failure met meanwhile on the same thread is not acted on: the open's caller
// notices it once the opening is over. Nested on one thread, only the outermost holds the lock.
class Opening {
 public:
  Opening();
  ~Opening();
  Opening(const Opening&) = delete;
  Opening& operator=(const Opening&) = delete;

 private:
  std::shared_lock<std::shared_mutex> lock_;
};

// Tells `listener` of every store set aside, on the thread that set it aside; those set aside
// before the watch began are told at once. Until the returned object goes.
class Watch {
 public:
  Watch() = default;
  Watch(Watch&& other) noexcept;
  Watch& operator=(Watch&& other) noexcept;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch();

 private:
  friend Watch watch(std::function<void(const SetAside&)> listener);
  explicit Watch(int id) : id_(id) {}
  int id_ = 0;  // 0: watches nothing
};
Watch watch(std::function<void(const SetAside&)> listener);

}  // namespace zephyra::store_damage

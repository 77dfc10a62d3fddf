// A write transaction on the settings store's database, for the registry and the history. One at
// a time in this process: its threads queue on a lock that hands over at once, where SQLite's busy
// handler would make them sleep in growing steps (a queue save and a history record of one run
// met there for milliseconds each). Other processes still meet the busy handler.
#pragma once

#include <sqlite3.h>

#include <mutex>

namespace zephyra {

class StoreTransaction {
 public:
  // IMMEDIATE takes the write lock up front: a deferred transaction that starts reading and then
  // writes can get SQLITE_BUSY without the busy handler ever waiting.
  explicit StoreTransaction(sqlite3* db);
  ~StoreTransaction();
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  bool active() const { return open_; }
  bool commit();

 private:
  // Recursive: a transaction begun inside another on the same thread fails in SQLite, as it
  // always did, instead of waiting for itself.
  std::unique_lock<std::recursive_mutex> writing_;
  sqlite3* db_;
  bool open_;
};

}  // namespace zephyra

/*
 * Keeps one row per server in a SQLite table: a read turns the rows into a map, a write inserts or
 * updates one row, and a failed open or prepare becomes an empty map or false.
 */
#include "platform/store/server_needs.h"

#include <sqlite3.h>

#include "platform/store/registry.h"
#include "platform/store/store_statement.h"

namespace zephyra::server_needs {
namespace {

// The primary key on host is what the upsert's ON CONFLICT(host) relies on.
constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS server_needs(host TEXT PRIMARY KEY, connections INTEGER NOT NULL);";

bool bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_TRANSIENT has SQLite copy the bytes, so text need not outlive the call.
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

}  // namespace

std::map<std::string, int> read_all() {
  std::map<std::string, int> found;
  const auto db = open_store_database();
  if (!db) return found;
  // A store without the table has nothing stored: reading never makes it.
  const store::Statement select = store::prepare(db.get(), "SELECT host, connections FROM server_needs");
  if (!select) return found;
  // An error ends the loop just as the last row does; rows already read are still returned.
  while (store::step(select.get()) == SQLITE_ROW) {
    const auto* host = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
    const int64_t connections = sqlite3_column_int64(select.get(), 1);
    // Checked at 64 bits before narrowing: 1024 is kept, 0 and 1025 are skipped.
    if (host != nullptr && connections > 0 && connections <= 1024) found[host] = static_cast<int>(connections);
  }
  return found;
}

bool record(const std::string& host, int connections) {
  const auto db = open_store_database();
  if (!db || !store::execute(db.get(), kTable)) return false;
  // Prepared only after the table exists, since SQLite resolves table names while preparing.
  const store::Statement upsert = store::prepare(
      db.get(), "INSERT INTO server_needs(host, connections) VALUES(?1, ?2) "
                "ON CONFLICT(host) DO UPDATE SET connections = excluded.connections");
  return upsert && bind_text(upsert.get(), 1, host) && sqlite3_bind_int(upsert.get(), 2, connections) == SQLITE_OK &&
         store::step(upsert.get()) == SQLITE_DONE;
}

}  // namespace zephyra::server_needs

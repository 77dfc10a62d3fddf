/*
 * Wraps SQLite's prepare, exec and step so that each passes its result code through look, which
 * hands a failure's extended code to store_damage before the caller sees it.
 */
#include "platform/store/store_statement.h"

#include "platform/store/store_damage.h"

namespace zephyra::store {
namespace {

// The code is read at once: a rollback that follows the failure clears it.
void look(sqlite3* db, int code) {
  // SQLITE_ROW and SQLITE_DONE are what a working step returns, so they don't count as failures.
  if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
    store_damage::noticed(db, sqlite3_extended_errcode(db));
}

}  // namespace

Statement prepare(sqlite3* db, std::string_view sql) {
  if (db == nullptr) return nullptr;
  sqlite3_stmt* raw = nullptr;
  // The length is passed, so `sql` needs no terminating null.
  const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (code != SQLITE_OK) {
    look(db, code);
    sqlite3_finalize(raw);
    return nullptr;
  }
  return Statement(raw);
}

bool execute(sqlite3* db, const char* sql) {
  const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  look(db, code);
  return code == SQLITE_OK;
}

int step(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  look(sqlite3_db_handle(statement), code);
  return code;
}

}  // namespace zephyra::store

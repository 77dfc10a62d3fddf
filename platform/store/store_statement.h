// Statements on the settings store's database, shared by the registry and the history. Every
// failure goes past store_damage::noticed first, so the file is set aside at the first call that
// finds it damaged, whichever part of the program made that call.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string_view>

namespace zephyra::store {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// nullptr when it can't be prepared (or `db` is null).
Statement prepare(sqlite3* db, std::string_view sql);
// Runs every statement of `sql`; false on the first failure.
bool execute(sqlite3* db, const char* sql);
// sqlite3_step.
int step(sqlite3_stmt* statement);

}  // namespace zephyra::store

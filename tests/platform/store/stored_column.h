// What a connection of its own reads from the store's file: one column of a value's row, past any
// connection the program keeps open.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zephyra::registry_test {

// `column` of the value `name` ("data", "typeof(data)"); nullopt when there is no such row.
inline std::optional<std::string> stored_column(const std::filesystem::path& database, const char* column,
                                                const char* name) {
  sqlite3* db = nullptr;
  std::optional<std::string> value;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    const std::string sql = std::string("SELECT ") + column + " FROM registry_values WHERE name = ?1";
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr);
    sqlite3_bind_text(query, 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(query) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return value;
}

}  // namespace zephyra::registry_test

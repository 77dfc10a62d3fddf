#include "platform/store/history.h"

#include <sqlite3.h>

#include <algorithm>

#include <memory>

#include "platform/store/registry.h"
#include "platform/store/store_statement.h"
#include "platform/store/store_transaction.h"
#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra::history {
namespace {

// `n` is the row's own key: the full-text index refers to rows by it, and an implicit rowid may
// be renumbered by a VACUUM.
constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS history("
    "  n INTEGER PRIMARY KEY,"
    "  id TEXT NOT NULL,"
    "  title TEXT NOT NULL,"
    "  stream_type TEXT NOT NULL,"
    "  quality TEXT NOT NULL,"
    "  size INTEGER NOT NULL,"
    "  path TEXT NOT NULL,"
    "  time INTEGER NOT NULL,"
    "  address TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS history_by_id ON history(id);";
// The titles' index keeps no copy of its own (the history holds the text); a record writes both
// in one transaction.
constexpr const char* kTitleIndex =
    "CREATE VIRTUAL TABLE IF NOT EXISTS history_titles USING fts5("
    "  title, content='history', content_rowid='n');"
    "INSERT INTO history_titles(history_titles) VALUES('rebuild');";
constexpr const char* kColumns = "id, title, stream_type, quality, size, path, time, address";
// A table of a program from before other sites' addresses were kept gains their column.
constexpr const char* kAddressColumn = "ALTER TABLE history ADD COLUMN address TEXT NOT NULL DEFAULT ''";

using store::execute;
using store::prepare;
using store::Statement;
using store::step;
using Database = std::unique_ptr<sqlite3, RegistryKey::Closer>;

bool bind(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.data() != nullptr ? text.data() : "",
                             text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

std::string column_text(sqlite3_stmt* row, int column) {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(row, column));
  const int size = sqlite3_column_bytes(row, column);
  return data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

HistoryEntry entry_of(sqlite3_stmt* row) {
  return {column_text(row, 0), column_text(row, 1), column_text(row, 2), column_text(row, 3),
          sqlite3_column_int64(row, 4), column_text(row, 5), sqlite3_column_int64(row, 6),
          column_text(row, 7)};
}

bool has_table(sqlite3* db, const char* name) {
  const Statement select = prepare(db, "SELECT 1 FROM sqlite_master WHERE name = ?1");
  return select && bind(select.get(), 1, name) && step(select.get()) == SQLITE_ROW;
}

bool has_address_column(sqlite3* db) {
  const Statement select = prepare(db, "SELECT 1 FROM pragma_table_info('history') WHERE name = 'address'");
  return select && step(select.get()) == SQLITE_ROW;
}

// The columns a read takes: an older program's store, read as it is, has no addresses.
std::string read_columns(sqlite3* db) {
  return has_address_column(db) ? kColumns : "id, title, stream_type, quality, size, path, time, '' AS address";
}

// Makes what is missing: the table, its address column, and its title index where the library
// has full-text search. A store of an older program gains them here and nothing else.
bool ensure_tables(sqlite3* db) {
  // A store read as it is (a folder that can't be written) is read with what it has.
  if (sqlite3_db_readonly(db, "main") == 1) return true;
  const bool indexed = full_text_search_available();
  const bool has_history = has_table(db, "history");
  if (has_history && has_address_column(db) && (!indexed || has_table(db, "history_titles"))) return true;
  StoreTransaction transaction(db);
  if (!transaction.active() || !execute(db, kTable)) return false;
  if (has_history && !has_address_column(db) && !execute(db, kAddressColumn)) return false;
  // Built from the rows already there when a library without full-text search kept them.
  if (indexed && !has_table(db, "history_titles") && !execute(db, kTitleIndex)) return false;
  return transaction.commit();
}

// The store's path and what the database said.
std::string failure(sqlite3* db) {
  return registry_file().value_or("").string() + ": " + sqlite3_errmsg(db);
}

Database open(std::string* why = nullptr) {
  Database db = open_store_database(why);
  if (db && !ensure_tables(db.get())) {
    if (why != nullptr) *why = failure(db.get());
    return nullptr;
  }
  return db;
}

// Each blank-separated word of the keyword as a quoted prefix: the words of a title typed by a
// user are never read as the index's own operators (AND, NOT, "-", "*", ":").
std::string title_query(std::string_view keyword) {
  std::string query;
  std::size_t at = 0;
  for (;;) {
    at = keyword.find_first_not_of(kWhitespace, at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(keyword.find_first_of(kWhitespace, at), keyword.size());
    if (!query.empty()) query += ' ';
    query += '"';
    for (const char c : keyword.substr(at, end - at)) query += c == '"' ? std::string("\"\"") : std::string(1, c);
    query += "\"*";
    at = end;
  }
  return query;
}

// The keyword anywhere in the title, its own "%", "_" and "\" taken as they are.
std::string like_pattern(std::string_view keyword) {
  std::string pattern = "%";
  for (const char c : keyword) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// nullopt when the statement failed (a title query the index can't read).
std::optional<std::vector<HistoryEntry>> rows_of(sqlite3* db, const std::string& sql,
                                                 const std::optional<std::string>& argument) {
  const Statement select = prepare(db, sql);
  if (!select || (argument && !bind(select.get(), 1, *argument))) return std::nullopt;
  std::vector<HistoryEntry> rows;
  int code = SQLITE_ROW;
  while ((code = step(select.get())) == SQLITE_ROW) rows.push_back(entry_of(select.get()));
  if (code != SQLITE_DONE) return std::nullopt;
  return rows;
}

// The index reads words of letters and digits (any byte of a character beyond ASCII counts); a
// keyword of punctuation alone gives it nothing to look for.
bool has_word(std::string_view keyword) {
  for (const char c : keyword)
    if (static_cast<unsigned char>(c) >= 0x80 || is_ascii_alnum(c)) return true;
  return false;
}

}  // namespace

bool full_text_search_available() { return sqlite3_compileoption_used("ENABLE_FTS5") != 0; }

bool record(const HistoryEntry& entry, std::string* why) { return record_all({entry}, why); }

bool record_all(const std::vector<HistoryEntry>& entries, std::string* why) {
  if (entries.empty()) return true;
  const Database db = open(why);
  if (!db) return false;
  const auto failed = [&] {
    if (why != nullptr) *why = failure(db.get());
    return false;
  };
  StoreTransaction transaction(db.get());
  if (!transaction.active()) return failed();
  const Statement insert = prepare(db.get(), std::string("INSERT INTO history(") + kColumns +
                                                 ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  const bool indexed = full_text_search_available() && has_table(db.get(), "history_titles");
  const Statement index =
      indexed ? prepare(db.get(), "INSERT INTO history_titles(rowid, title) VALUES (last_insert_rowid(), ?1)")
              : Statement{};
  if (!insert || (indexed && !index)) return failed();
  for (const HistoryEntry& entry : entries) {
    sqlite3_reset(insert.get());
    if (!bind(insert.get(), 1, entry.id) || !bind(insert.get(), 2, entry.title) ||
        !bind(insert.get(), 3, entry.stream_type) || !bind(insert.get(), 4, entry.quality) ||
        sqlite3_bind_int64(insert.get(), 5, entry.size) != SQLITE_OK ||
        !bind(insert.get(), 6, entry.path) ||
        sqlite3_bind_int64(insert.get(), 7, entry.time) != SQLITE_OK ||
        !bind(insert.get(), 8, entry.address) || step(insert.get()) != SQLITE_DONE)
      return failed();
    if (!indexed) continue;
    sqlite3_reset(index.get());
    if (!bind(index.get(), 1, entry.title) || step(index.get()) != SQLITE_DONE) return failed();
  }
  return transaction.commit() || failed();
}

std::optional<HistoryEntry> find(std::string_view id) {
  const Database db = open();
  if (!db) return std::nullopt;
  const Statement select = prepare(db.get(), "SELECT " + read_columns(db.get()) +
                                                 " FROM history WHERE id = ?1 ORDER BY time DESC, n DESC LIMIT 1");
  if (!select || !bind(select.get(), 1, id) || step(select.get()) != SQLITE_ROW)
    return std::nullopt;
  return entry_of(select.get());
}

std::vector<bool> contains(const std::vector<std::string>& ids) {
  std::vector<bool> found(ids.size(), false);
  const Database db = open();
  if (!db) return found;
  const Statement select = prepare(db.get(), "SELECT 1 FROM history WHERE id = ?1 LIMIT 1");
  if (!select) return found;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    sqlite3_reset(select.get());
    found[i] = bind(select.get(), 1, ids[i]) && step(select.get()) == SQLITE_ROW;
  }
  return found;
}

std::optional<std::vector<HistoryEntry>> read(std::string_view keyword, Search search,
                                               std::string* why) {
  const Database db = open(why);
  if (!db) return std::nullopt;
  // Only a store read as it is can lack the table: nothing was recorded in it.
  if (!has_table(db.get(), "history")) return std::vector<HistoryEntry>{};
  const std::string columns = "SELECT " + read_columns(db.get()) + " FROM history";
  const std::string newest_first = " ORDER BY time DESC, n DESC";
  const std::string words = title_query(keyword);
  std::optional<std::vector<HistoryEntry>> rows;
  // A keyword of punctuation alone is still looked for, as text.
  if (words.empty()) {
    rows = rows_of(db.get(), columns + newest_first, std::nullopt);
  } else {
    if (search == Search::automatic && has_word(keyword) && full_text_search_available() &&
        has_table(db.get(), "history_titles")) {
      auto found = rows_of(db.get(),
                           columns + " WHERE n IN (SELECT rowid FROM history_titles WHERE "
                                     "history_titles MATCH ?1)" + newest_first,
                           words);
      if (found) return found;
    }
    rows = rows_of(db.get(), columns + " WHERE title LIKE ?1 ESCAPE '\\'" + newest_first,
                   like_pattern(trim(keyword)));
  }
  if (!rows && why != nullptr) *why = failure(db.get());
  return rows;
}

std::vector<HistoryEntry> list(std::string_view keyword, Search search) {
  return read(keyword, search, nullptr).value_or(std::vector<HistoryEntry>{});
}

}  // namespace zephyra::history

#include "platform/store/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/home_folder.h"
#include "platform/store/store_damage.h"
#include "platform/store/store_statement.h"
#include "platform/store/store_connections.h"
#include "platform/store/store_transaction.h"
#include "text/ascii.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace zephyra {
namespace {

// Long enough to ride out another copy of the program writing, short enough not to hang a
// window forever when the file is held by something stuck.
constexpr int kBusyTimeoutMs = 5000;

// Both tables compare case-insensitively through their column collation, and keep the spelling
// of the first write because an upsert never rewrites the key columns.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    "  path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS registry_values("
    "  key TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL CHECK (type IN (1, 4)),"
    "  data NOT NULL,"
    "  PRIMARY KEY (key, name)"
    ") WITHOUT ROWID;";

using store::execute;
using store::prepare;
using store::Statement;
using store::step;

using Database = std::unique_ptr<sqlite3, RegistryKey::Closer>;

// A default-constructed string_view has no data pointer, and SQLite binds a null pointer as
// NULL rather than as an empty text.
const char* bytes_of(std::string_view text) { return text.data() != nullptr ? text.data() : ""; }

bool bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, bytes_of(text), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8) == SQLITE_OK;
}

bool bind_blob(sqlite3_stmt* statement, int index, std::string_view data) {
  return sqlite3_bind_blob64(statement, index, bytes_of(data), data.size(), SQLITE_STATIC) ==
         SQLITE_OK;
}

// Text the system's tools show as it is: well-formed UTF-8 without zero bytes.
bool is_plain_utf8(std::string_view text) {
  return text.find('\0') == std::string_view::npos && is_valid_utf8(text);
}

// Without surrounding backslashes; nullopt when a name inside the path is empty.
std::optional<std::string> normalise_key_path(std::string_view path) {
  const auto first = path.find_first_not_of('\\');
  if (first == std::string_view::npos) return std::string();
  const auto last = path.find_last_not_of('\\');
  const std::string_view inner = path.substr(first, last - first + 1);
  if (inner.find("\\\\") != std::string_view::npos) return std::nullopt;
  return std::string(inner);
}

enum class Attempt { kDone, kBusy, kFailed };

Attempt try_write_ahead_log(sqlite3* db) {
  // Asking first keeps the common case, a database already in WAL mode, free of locks.
  for (const char* sql : {"PRAGMA journal_mode", "PRAGMA journal_mode=WAL"}) {
    Statement statement = prepare(db, sql);
    const int code = statement ? step(statement.get()) : sqlite3_errcode(db);
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) return Attempt::kBusy;
    if (code != SQLITE_ROW) return Attempt::kFailed;
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    if (mode != nullptr && sqlite3_stricmp(mode, "wal") == 0) return Attempt::kDone;
  }
  // A file system without shared memory keeps the rollback journal; writes stay atomic and the
  // busy timeout still serialises writers, so that is no reason to fail.
  return Attempt::kDone;
}

bool use_write_ahead_log(sqlite3* db) {
  // Switching a fresh file to WAL reads its header and then takes the write lock; while another
  // connection switches it too, that second step says SQLITE_BUSY without ever calling the busy
  // handler. So the wait the busy timeout would have given is made here.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const Attempt attempt = try_write_ahead_log(db);
    if (attempt != Attempt::kBusy) return attempt == Attempt::kDone;
    if (std::chrono::steady_clock::now() + pause > deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

void tell(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
}

// What SQLite said, with the system's word when it has one ("unable to open database file" alone
// doesn't say that the folder is read-only).
std::string database_error(sqlite3* db) {
  if (db == nullptr) return "out of memory";
  std::string text = sqlite3_errmsg(db);
  if (const int system = sqlite3_system_errno(db); system != 0)
    text += " (" + std::error_code(system, std::generic_category()).message() + ")";
  return text;
}

// The code of the connection's last failure; never SQLITE_OK for a call that failed.
int failure_code(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db);
  return code == SQLITE_OK ? SQLITE_ERROR : code;
}

// A connection and how its opening went: SQLITE_OK, or the failure's code with its message still
// on the connection (null only when SQLite had no memory for one).
struct Opened {
  Database db;
  int code = SQLITE_OK;
  bool as_it_is = false;  // reads the file as it is, without locks or log (open_as_it_is)
};

// A store in a folder that can't be written can't have its log's index made beside it, and SQLite
// then reads nothing of it. With no log waiting beside it, the file alone holds every commit, and
// nothing can write there meanwhile: it is read as it is.
bool readable_as_it_is(const std::filesystem::path& file, int code) {
  if ((code & 0xff) != SQLITE_READONLY && (code & 0xff) != SQLITE_CANTOPEN) return false;
  if (::access(file.parent_path().c_str(), W_OK) == 0) return false;
  struct stat log {};
  if (::stat((file.native() + "-wal").c_str(), &log) != 0) return errno == ENOENT;
  return log.st_size == 0;
}

Opened open_as_it_is(const std::filesystem::path& file) {
  // Every byte of the path but the plain ones is escaped: "?" or "#" would end it.
  std::string uri = "file:";
  for (const char c : file.native()) {
    if (is_ascii_alnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      uri += "%" + to_hex(std::string_view(&c, 1), HexCase::upper);
    }
  }
  uri += "?immutable=1";
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Database db(raw);
  if (opened != SQLITE_OK) return {std::move(db), opened};
  // Its schema is read now, so a damaged file says so here as through a log.
  if (!prepare(db.get(), "SELECT 1 FROM sqlite_master")) return {std::move(db), failure_code(db.get())};
  return {std::move(db), SQLITE_OK, true};
}

Opened open_connection(const std::filesystem::path& file) {
  const store_damage::Opening opening;
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw);  // SQLite hands back a handle to close even when the open failed
  if (opened != SQLITE_OK) return {std::move(db), opened};
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // In WAL mode NORMAL can lose the newest commits on power loss but never corrupts the file or
  // an older value; the registry itself flushes lazily too. The log is folded back about every
  // megabyte and cut back to one when it restarts: a thousand history rows made it 8 MB that
  // stayed on disk.
  if (use_write_ahead_log(db.get()) && execute(db.get(), "PRAGMA synchronous=NORMAL") &&
      execute(db.get(), "PRAGMA wal_autocheckpoint=256") &&
      execute(db.get(), "PRAGMA journal_size_limit=1048576"))
    return {std::move(db)};
  const int code = failure_code(db.get());
  if (readable_as_it_is(file, code)) {
    Opened as_it_is = open_as_it_is(file);
    if (as_it_is.code == SQLITE_OK || store_damage::is_damage(as_it_is.code)) return as_it_is;
  }
  return {std::move(db), code};
}

Database connect(std::string* why) {
  const auto file = registry_file();
  if (!file) {
    tell(why, "no home folder to keep the settings in");
    return nullptr;
  }
  if (sqlite3* kept = store_connections::take(file->string())) return Database(kept);
  std::error_code error;
  std::filesystem::create_directories(file->parent_path(), error);
  if (error) {
    tell(why, file->parent_path().string() + ": " + error.message());
    return nullptr;
  }
  for (bool again = false;; again = true) {
    Opened opened = open_connection(*file);
    if (opened.code == SQLITE_OK) {
      // Kept only while it can write: once the folder can be written again, the next open
      // takes the store's log and locks as every other connection does.
      if (!opened.as_it_is) store_connections::adopt(opened.db.get(), file->string());
      return std::move(opened.db);
    }
    const std::string reason = file->string() + ": " + database_error(opened.db.get());
    // A damaged store set aside: the next open makes a fresh one, once.
    if (!again && store_damage::noticed(opened.db.get(), opened.code)) continue;
    tell(why, reason);
    return nullptr;
  }
}

// kOk when the key row is there, kMissing when it is not, kFailed when it can't be told.
RegistryStatus find_key(sqlite3* db, const std::string& path) {
  Statement select = prepare(db, "SELECT 1 FROM registry_keys WHERE path = ?1");
  // A fresh file has no tables yet, and another connection may be creating them right now, so
  // a failed prepare counts as missing: creating the key either makes the tables or reports the
  // real failure.
  if (!select) return RegistryStatus::kMissing;
  if (!bind_text(select.get(), 1, path)) return RegistryStatus::kFailed;
  switch (step(select.get())) {
    case SQLITE_ROW:
      return RegistryStatus::kOk;
    case SQLITE_DONE:
      return RegistryStatus::kMissing;
    default:
      return RegistryStatus::kFailed;
  }
}

// Creates the schema when missing, then the key and every parent up to the hive root. A failure
// is put in `why` as it happens: the rollback that follows clears the database's own message.
bool create_key(sqlite3* db, const std::string& path, std::string* why) {
  const auto failed = [&] {
    tell(why, database_error(db));
    return false;
  };
  StoreTransaction transaction(db);
  if (!transaction.active() || !execute(db, kSchema)) return failed();
  Statement insert = prepare(db, "INSERT OR IGNORE INTO registry_keys(path) VALUES (?1)");
  if (!insert) return failed();
  std::vector<std::string_view> paths{std::string_view()};
  if (!path.empty()) {
    for (std::size_t slash = path.find('\\'); slash != std::string::npos;
         slash = path.find('\\', slash + 1)) {
      paths.push_back(std::string_view(path).substr(0, slash));
    }
    paths.push_back(path);
  }
  for (const std::string_view each : paths) {
    sqlite3_reset(insert.get());
    if (!bind_text(insert.get(), 1, each) || step(insert.get()) != SQLITE_DONE) {
      return failed();
    }
  }
  insert.reset();
  return transaction.commit() || failed();
}

// The value's row, positioned on SQLITE_ROW with columns (type, data); status says why not.
Statement select_value(sqlite3* db, const std::string& key, std::string_view name,
                       RegistryStatus& status) {
  status = RegistryStatus::kFailed;
  Statement select =
      prepare(db, "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2");
  if (!select || !bind_text(select.get(), 1, key) || !bind_text(select.get(), 2, name)) {
    return nullptr;
  }
  const int code = step(select.get());
  if (code == SQLITE_DONE) status = RegistryStatus::kMissing;
  if (code != SQLITE_ROW) return nullptr;
  status = RegistryStatus::kOk;
  return select;
}

std::optional<RegistryType> type_of(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) return std::nullopt;
  switch (sqlite3_column_int64(row, 0)) {
    case static_cast<int>(RegistryType::kString):
      return RegistryType::kString;
    case static_cast<int>(RegistryType::kInteger):
      return RegistryType::kInteger;
    default:
      return std::nullopt;
  }
}

void report(RegistryStatus* status, RegistryStatus value) {
  if (status != nullptr) *status = value;
}

bool upsert(sqlite3* db, const std::string& key, std::string_view name, RegistryType type,
            const std::string_view* text, int32_t number) {
  // One statement is one transaction: the old value stays whole until the new one is committed.
  Statement upsert =
      prepare(db,
              "INSERT INTO registry_values(key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!upsert || !bind_text(upsert.get(), 1, key) || !bind_text(upsert.get(), 2, name) ||
      sqlite3_bind_int(upsert.get(), 3, static_cast<int>(type)) != SQLITE_OK) {
    return false;
  }
  // Text the system's tools can show as it is goes in as TEXT; any other bytes as a BLOB. Both
  // read back byte for byte.
  bool bound = false;
  if (text == nullptr)
    bound = sqlite3_bind_int64(upsert.get(), 4, number) == SQLITE_OK;
  else
    bound = is_plain_utf8(*text) ? bind_text(upsert.get(), 4, *text) : bind_blob(upsert.get(), 4, *text);
  return bound && step(upsert.get()) == SQLITE_DONE;
}

}  // namespace

std::optional<std::filesystem::path> registry_file() {
  const std::optional<std::filesystem::path> base = config_folder();
  if (!base) return std::nullopt;
  return *base / "Talvik" / "Zephyra" / "registry.sqlite3";
}

std::unique_ptr<sqlite3, RegistryKey::Closer> open_store_database(std::string* why) {
  return connect(why);
}

void RegistryKey::Closer::operator()(sqlite3* db) const noexcept { store_connections::give_back(db); }

RegistryKey::RegistryKey(std::unique_ptr<sqlite3, Closer> db, std::string path)
    : db_(std::move(db)), path_(std::move(path)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<RegistryKey> RegistryKey::open(std::string_view path, std::string* why) {
  auto key_path = normalise_key_path(path);
  if (!key_path) {
    tell(why, "an empty name inside the key's path");
    return std::nullopt;
  }
  Database db = connect(why);
  if (!db) return std::nullopt;
  // Most opens find the key; only a missing one costs a write transaction.
  const RegistryStatus found = find_key(db.get(), *key_path);
  std::string failure;
  if (found == RegistryStatus::kOk ||
      (found == RegistryStatus::kMissing && create_key(db.get(), *key_path, &failure)))
    return RegistryKey(std::move(db), std::move(*key_path));
  if (found == RegistryStatus::kFailed) failure = database_error(db.get());
  tell(why, registry_file().value_or("").string() + ": " + failure);
  return std::nullopt;
}

bool RegistryKey::value_exists(std::string_view name) const { return value_type(name).has_value(); }

std::optional<RegistryType> RegistryKey::value_type(std::string_view name) const {
  RegistryStatus status;
  const Statement row = select_value(db_.get(), path_, name, status);
  return row ? type_of(row.get()) : std::nullopt;
}

std::optional<std::string> RegistryKey::read_string(std::string_view name,
                                                    RegistryStatus* status) const {
  RegistryStatus found;
  const Statement row = select_value(db_.get(), path_, name, found);
  if (!row) {
    report(status, found);
    return std::nullopt;
  }
  const int storage = sqlite3_column_type(row.get(), 1);
  if (type_of(row.get()) != RegistryType::kString ||
      (storage != SQLITE_BLOB && storage != SQLITE_TEXT)) {
    report(status, RegistryStatus::kWrongType);
    return std::nullopt;
  }
  const auto* data = static_cast<const char*>(sqlite3_column_blob(row.get(), 1));
  const int size = sqlite3_column_bytes(row.get(), 1);
  if (data == nullptr && size > 0) {  // out of memory while fetching
    report(status, RegistryStatus::kFailed);
    return std::nullopt;
  }
  report(status, RegistryStatus::kOk);
  return data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::optional<int32_t> RegistryKey::read_integer(std::string_view name,
                                                 RegistryStatus* status) const {
  RegistryStatus found;
  const Statement row = select_value(db_.get(), path_, name, found);
  if (!row) {
    report(status, found);
    return std::nullopt;
  }
  // The storage class is asked before the value: fetching may convert it.
  if (type_of(row.get()) != RegistryType::kInteger ||
      sqlite3_column_type(row.get(), 1) != SQLITE_INTEGER) {
    report(status, RegistryStatus::kWrongType);
    return std::nullopt;
  }
  const sqlite3_int64 number = sqlite3_column_int64(row.get(), 1);
  if (number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    report(status, RegistryStatus::kWrongType);
    return std::nullopt;
  }
  report(status, RegistryStatus::kOk);
  return static_cast<int32_t>(number);
}

bool RegistryKey::write_string(std::string_view name, std::string_view value) {
  return upsert(db_.get(), path_, name, RegistryType::kString, &value, 0);
}

bool RegistryKey::write_integer(std::string_view name, int32_t value) {
  return upsert(db_.get(), path_, name, RegistryType::kInteger, nullptr, value);
}

std::string RegistryKey::last_error() const { return database_error(db_.get()); }

}  // namespace zephyra

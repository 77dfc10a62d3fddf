// The settings store that stands in for the current user's registry hive: keys are backslash
// paths such as "\SOFTWARE\Talvik\Zephyra\Settings", values are typed text (REG_SZ) or 32-bit
// numbers (REG_DWORD). Everything lives in one SQLite database,
// $XDG_CONFIG_HOME/Talvik/Zephyra/registry.sqlite3 ($HOME/.config when the variable is unset,
// empty or not absolute), shared by every thread and by other running copies of the program.
//
// Key paths and value names compare case-insensitively (ASCII letters only) and keep the
// spelling of their first write. Every write is a single atomic SQLite transaction: a reader or
// a crash sees the old value or the new one, never a mix. Failures are returned as values;
// nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace zephyra {

// Numbered like the Windows value types so the stored file reads naturally.
enum class RegistryType : int { kString = 1, kInteger = 4 };

// Outcome of a read. The settings loader stops at kWrongType, so it is kept apart from kMissing.
enum class RegistryStatus { kOk, kMissing, kWrongType, kFailed };

// The database file for the current environment; nullopt when no home folder can be found.
// Read from the environment on every open, so tests may point XDG_CONFIG_HOME elsewhere; don't
// change the environment while other threads open keys (getenv races with setenv).
std::optional<std::filesystem::path> registry_file();

// One open key. Each key owns its own database connection: use it from one thread at a time
// (give every thread its own key; opening is cheap, connections are kept between keys:
// platform/store/store_connections.h). Movable, not copyable.
class RegistryKey {
 public:
  // Opens the key, creating it and its parents when missing, and the database file and its
  // folders when missing. Leading and trailing backslashes are ignored ("" or "\" is the hive
  // root); an empty name inside the path ("A\\B") is refused. nullopt on any failure, with a
  // short reason for the user in `why` when given (the folder or file and what the system said).
  static std::optional<RegistryKey> open(std::string_view path, std::string* why = nullptr);

  RegistryKey(RegistryKey&&) noexcept;
  RegistryKey& operator=(RegistryKey&&) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey();

  // The normalised path, without leading or trailing backslashes.
  const std::string& path() const { return path_; }

  // An empty name is the key's default value, as in the registry.
  bool value_exists(std::string_view name) const;
  // nullopt when the value is missing or can't be read.
  std::optional<RegistryType> value_type(std::string_view name) const;

  // Text values are byte strings kept exactly (any bytes, CR LF, NUL). A read never converts:
  // a number read as text, or text read as a number, fails with kWrongType.
  std::optional<std::string> read_string(std::string_view name,
                                         RegistryStatus* status = nullptr) const;
  std::optional<int32_t> read_integer(std::string_view name,
                                      RegistryStatus* status = nullptr) const;

  // Create or replace the value, whatever type it had. false when the write failed, in which
  // case the previous value is untouched.
  bool write_string(std::string_view name, std::string_view value);
  bool write_integer(std::string_view name, int32_t value);
  // Why the last failed call on this key failed, as the database tells it.
  std::string last_error() const;

  // Lets the connection go (kept for the next key when clean); public only so the
  // implementation can hold connections the same way.
  struct Closer {
    void operator()(sqlite3* db) const noexcept;
  };

 private:
  RegistryKey(std::unique_ptr<sqlite3, Closer> db, std::string path);

  std::unique_ptr<sqlite3, Closer> db_;
  std::string path_;
};

// A connection of its own to the store's database, set up as every key's is (write-ahead log,
// busy timeout), for tables of the store that are not keys and values (platform/store/history.h).
// nullptr on failure, with the reason in `why` when given.
std::unique_ptr<sqlite3, RegistryKey::Closer> open_store_database(std::string* why = nullptr);

}  // namespace zephyra

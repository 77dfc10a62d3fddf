// Shared by the registry tests and their writer helper: a private configuration folder,
// self-checking values whose bytes tell who wrote them, so a torn or mixed value is caught, and
// the looks and removals the program itself never makes, over a connection of their own.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/store/registry.h"
#include "platform/store/store_statement.h"

namespace zephyra::registry_test {

inline constexpr std::string_view kSettingsKey = "\\SOFTWARE\\Talvik\\Zephyra\\Settings";

// Binds a copy: an empty view may have no data pointer, which SQLite would bind as NULL.
inline bool bind_copy(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, std::string(text).c_str(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

// Whether the key exists, without creating it (the database file may be created). Paths are
// spelt as RegistryKey::open takes them; one with an empty name inside names no key.
inline bool key_exists(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.find("\\\\") != std::string_view::npos) return false;
  const auto db = open_store_database();
  // A fresh file has no tables yet: no key either.
  const store::Statement select = store::prepare(db.get(), "SELECT 1 FROM registry_keys WHERE path = ?1");
  return select && bind_copy(select.get(), 1, path) && store::step(select.get()) == SQLITE_ROW;
}

// Removes the key's value; true when one was removed, false when there was none or the delete
// failed.
inline bool delete_value(const RegistryKey& key, std::string_view name) {
  const auto db = open_store_database();
  const store::Statement remove =
      store::prepare(db.get(), "DELETE FROM registry_values WHERE key = ?1 AND name = ?2");
  return remove && bind_copy(remove.get(), 1, key.path()) && bind_copy(remove.get(), 2, name) &&
         store::step(remove.get()) == SQLITE_DONE && sqlite3_changes(db.get()) > 0;
}

// Points XDG_CONFIG_HOME at a fresh temporary folder for the lifetime of the object.
class TemporaryConfig {
 public:
  TemporaryConfig() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zephyra-registry-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~TemporaryConfig() {
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TemporaryConfig(const TemporaryConfig&) = delete;
  TemporaryConfig& operator=(const TemporaryConfig&) = delete;

  bool ok() const { return !folder_.empty(); }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path database() const {
    return folder_ / "Talvik" / "Zephyra" / "registry.sqlite3";
  }

 private:
  std::filesystem::path folder_;
};

// Sets XDG_RUNTIME_DIR to `value`, or unsets it for nullopt, for the lifetime of the object, then
// puts back what the process had: a developer's desktop has one, a build machine often not.
class RuntimeFolderSetting {
 public:
  explicit RuntimeFolderSetting(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    if (value)
      setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  ~RuntimeFolderSetting() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  RuntimeFolderSetting(const RuntimeFolderSetting&) = delete;
  RuntimeFolderSetting& operator=(const RuntimeFolderSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A text value of a few hundred to several thousand bytes that holds CR LF, NUL and high bytes,
// and names its writer and iteration in a header line.
inline std::string make_payload(uint32_t writer, uint32_t iteration) {
  std::string text = "w" + std::to_string(writer) + " i" + std::to_string(iteration) + "\r\n";
  const uint32_t length = 300 + (writer * 7919u + iteration * 104729u) % 6000u;
  for (uint32_t k = 0; k < length; ++k) {
    text.push_back(static_cast<char>((writer * 31u + iteration * 17u + k * 13u) & 0xFFu));
  }
  text += "\r\nend";
  return text;
}

struct PayloadOrigin {
  uint32_t writer;
  uint32_t iteration;
  bool operator==(const PayloadOrigin&) const = default;
};

// Who wrote the text, or nullopt when it is not exactly one whole payload.
inline std::optional<PayloadOrigin> payload_origin(std::string_view text) {
  unsigned long writer = 0, iteration = 0;
  const std::string header(text.substr(0, text.find("\r\n")));
  if (std::sscanf(header.c_str(), "w%lu i%lu", &writer, &iteration) != 2) return std::nullopt;
  const PayloadOrigin origin{static_cast<uint32_t>(writer), static_cast<uint32_t>(iteration)};
  if (make_payload(origin.writer, origin.iteration) != text) return std::nullopt;
  return origin;
}

// The number a writer stores in its iteration; negative for odd writers so both signs travel.
inline int32_t make_number(uint32_t writer, uint32_t iteration) {
  const auto magnitude = static_cast<int32_t>(writer * 100000u + iteration);
  return writer % 2 == 1 ? -magnitude : magnitude;
}

inline std::string text_name(uint32_t writer) { return "Text" + std::to_string(writer); }
inline std::string number_name(uint32_t writer) { return "Number" + std::to_string(writer); }

// What a writer does each round: its own text and number, the value every writer shares (text
// on even rounds, a number on odd ones), then its own two values read back. Runs `rounds` rounds,
// or until the process is killed when `rounds` is 0. nullptr when everything held, else what
// failed, with the round in `failed_round`.
inline const char* write_rounds(RegistryKey& key, uint32_t writer, uint32_t rounds,
                                uint32_t& failed_round) {
  const std::string own_text = text_name(writer);
  const std::string own_number = number_name(writer);
  for (uint32_t i = 0; rounds == 0 || i < rounds; ++i) {
    failed_round = i;
    const std::string payload = make_payload(writer, i);
    const int32_t number = make_number(writer, i);
    if (!key.write_string(own_text, payload)) return "text write failed";
    if (!key.write_integer(own_number, number)) return "number write failed";
    const bool shared =
        i % 2 == 0 ? key.write_string("Shared", payload) : key.write_integer("Shared", number);
    if (!shared) return "shared write failed";
    if (key.read_string(own_text) != payload) return "text read back differs";
    if (key.read_integer(own_number) != number) return "number read back differs";
  }
  return nullptr;
}

// Whether the shared value, as read now, is one whole value some writer wrote.
inline bool shared_value_is_whole(const RegistryKey& key) {
  // Between the two reads the value may turn from text to number and back; a few thousand
  // turns in a row mean the type and the data disagree.
  for (int attempt = 0; attempt < 5000; ++attempt) {
    RegistryStatus status = RegistryStatus::kFailed;
    if (const auto text = key.read_string("Shared", &status)) {
      const auto origin = payload_origin(*text);
      return origin && origin->iteration % 2 == 0;
    }
    if (status != RegistryStatus::kWrongType) return false;
    if (const auto number = key.read_integer("Shared", &status)) {
      const auto magnitude = static_cast<uint32_t>(*number < 0 ? -int64_t{*number} : *number);
      return make_number(magnitude / 100000u, magnitude % 100000u) == *number && magnitude % 2 == 1;
    }
    if (status != RegistryStatus::kWrongType) return false;
  }
  return false;
}

}  // namespace zephyra::registry_test

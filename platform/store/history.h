// The download history: one row per video that ended complete, kept in the settings store's
// database (registry_file()) beside the keys, so it travels and is backed up with the settings.
// A store made before the history gains its table at the first call here; nothing else in it
// changes. Every call opens its own connection, so any thread may call; each record is one
// transaction, so a kill at any moment leaves every row whole or absent. Failures are results:
// nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra {

struct HistoryEntry {
  std::string id;           // the site's video id, or the id made from another site's address
  std::string title;
  std::string stream_type;  // the chosen stream's media type, "video/webm; codecs=..."
  std::string quality;      // the stream's own quality word ("large", "medium"...), may be empty
  int64_t size = 0;         // bytes of the complete file
  std::string path;         // where it was saved
  int64_t time = 0;         // when it ended complete, seconds since 1970 (UTC)
  // The address of another site it was asked by (its file, playlist or manifest), so it can be
  // fetched again; empty for the site's videos, whose id names their page.
  std::string address;
  bool operator==(const HistoryEntry&) const = default;
};

namespace history {

// How a keyword is looked for in the titles. `automatic` takes SQLite's full-text search when the
// library has it (a word, or the start of a word, of the title), else `like`.
enum class Search { automatic, like };

// Appends the entry. false when it could not be written, with the reason in `why` when given.
bool record(const HistoryEntry& entry, std::string* why = nullptr);
// Appends the entries in one transaction: all of them or, on failure, none.
bool record_all(const std::vector<HistoryEntry>& entries, std::string* why = nullptr);

// The newest entry of a video id; nullopt when it has none or the store can't be read.
std::optional<HistoryEntry> find(std::string_view id);

// For each id, whether the history holds it: one connection for a whole listing.
std::vector<bool> contains(const std::vector<std::string>& ids);

// Newest first; a blank keyword lists everything. `like` matches the keyword anywhere in the
// title, ignoring ASCII case, its wildcards taken as plain characters.
std::vector<HistoryEntry> list(std::string_view keyword = {}, Search search = Search::automatic);
// As list, but nullopt when the history can't be read, with the store's path and the reason in
// `why` when given.
std::optional<std::vector<HistoryEntry>> read(std::string_view keyword, Search search,
                                               std::string* why = nullptr);

// Whether the SQLite library in use was built with the full-text search FTS5.
bool full_text_search_available();

}  // namespace history
}  // namespace zephyra

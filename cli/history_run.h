// --history [KEYWORD]: the download history, newest first, instead of a run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "platform/store/history.h"

namespace zephyra::cli {

// The keyword is the inputs joined by spaces (a title filter: full-text search where SQLite has
// it). Prints one line per entry, or with --json one object per line. Returns the exit code: 0,
// or 1 when the history can't be read, the reason told on `err`.
int list_history(const Options& options, std::FILE* out, std::FILE* err);

// "2026-12-16 19:56" in the local time zone.
std::string history_date(int64_t time);
// One entry as printed: date, id, title, size, path, tab-separated for scripts.
std::string history_line(const HistoryEntry& entry);
std::string history_json(const HistoryEntry& entry);

}  // namespace zephyra::cli

// The program's log: one line per event, for whoever looks into a bug report. What the program
// swallows silently stays silent to the user and is recorded here.
//
// Lines go to $XDG_STATE_HOME/zephyra/zephyra.log (~/.local/state when unset), made readable by
// its owner only in a folder of the owner's own; the file is opened at the first line, so a run
// that logs nothing leaves nothing behind. Over its limit it is renamed to zephyra.log.1 (one old
// file, replaced) and started again. A copy goes to standard error from the level asked for.
// Every call is safe from any thread, never throws and keeps errno: writing the log can't change
// what the caller does next.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace zephyra::log {

enum class Level { error, warn, info, debug };

// "error", "warn", "info", "debug"; nullopt for any other word.
std::optional<Level> parse_level(std::string_view word);
const char* level_name(Level level);

inline constexpr int64_t kKeptBytes = 1 << 20;  // the file's size before it is renamed to .1

// Records one event: `where` is the part of the program, `what` what happened.
void write(Level level, std::string_view where, std::string_view what) noexcept;
inline void error(std::string_view where, std::string_view what) noexcept { write(Level::error, where, what); }
inline void warn(std::string_view where, std::string_view what) noexcept { write(Level::warn, where, what); }
inline void info(std::string_view where, std::string_view what) noexcept { write(Level::info, where, what); }
inline void debug(std::string_view where, std::string_view what) noexcept { write(Level::debug, where, what); }

// Inside a catch block: records what the block swallows ("swallowed: " and the exception's
// what(), or its kind when it is no std::exception).
void swallowed(std::string_view where, std::exception_ptr caught = std::current_exception(),
               Level level = Level::warn) noexcept;
// The text of an exception: what() of a std::exception, else "an exception of unknown type".
std::string describe(std::exception_ptr escaped);

// Copies lines at `level` and more severe to standard error; nullopt (the default): none.
// The file keeps info and more severe, and debug too while standard error is asked for it.
void set_stderr_level(std::optional<Level> level) noexcept;

// The file the log writes to when nothing else was chosen; empty when no home is known.
std::string default_file();
// Writes to `path` from the next line on (an empty path: to no file), renamed to `path`.1 once
// over `kept_bytes`. For tests and tools; the programs use the default file.
void use_file(std::string path, int64_t kept_bytes = kKeptBytes);

}  // namespace zephyra::log

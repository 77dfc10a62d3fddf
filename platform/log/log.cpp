#include "platform/log/log.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/files/files.h"
#include "platform/log/log_line.h"

namespace zephyra::log {
namespace {

constexpr int kNoStderr = -1;

// The level copied to standard error, kNoStderr for none; read before any lock is taken, so a
// line nobody asked for costs one load.
std::atomic<int> stderr_level{kNoStderr};

struct Sink {
  std::mutex mutex;
  bool chosen = false;                       // mutex: path and kept_bytes are set
  std::string path;                          // mutex
  int64_t kept_bytes = kKeptBytes;           // mutex
  std::unique_ptr<files::OutputFile> file;   // mutex
  bool unusable = false;                     // mutex: the file can't be opened; not tried again
};

Sink& sink() {
  static Sink* const shared = new Sink;  // never destroyed: threads may log while the process ends
  return *shared;
}

// Every missing folder of `folder`, each for its owner only (the base directory rule of XDG).
bool make_folders(const std::string& folder) {
  if (files::is_directory(folder)) return true;
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!files::is_directory(part) && !files::create_directory(part, 0700)) return false;
    if (slash == std::string::npos) return true;
  }
}

// Opens the file when it isn't, and renames a full one away first. Called under the mutex.
files::OutputFile* open_file(Sink& s) {
  if (!s.chosen) {
    s.path = default_file();
    s.chosen = true;
  }
  if (s.path.empty() || s.unusable) return nullptr;
  if (s.file && (s.file->size() >= s.kept_bytes || !s.file->is_at(s.path))) {
    // Another program on the same log may have renamed it already; then ours is the old one.
    if (s.file->is_at(s.path)) files::rename(s.path, s.path + ".1");
    s.file.reset();
  }
  if (!s.file) {
    const auto slash = s.path.rfind('/');
    if (slash != std::string::npos && slash > 0) make_folders(s.path.substr(0, slash));
    s.file = files::OutputFile::open_appending(s.path);
    if (!s.file) s.unusable = true;
  }
  return s.file.get();
}

void write_line(Level level, std::string_view where, std::string_view what) {
  const int copy = stderr_level.load(std::memory_order_relaxed);
  const bool to_stderr = copy != kNoStderr && static_cast<int>(level) <= copy;
  const bool to_file = level != Level::debug || to_stderr;
  if (!to_file && !to_stderr) return;
  const std::string line = format_line(level, where, what);
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  if (to_file) {
    if (files::OutputFile* file = open_file(s)) file->write_all(line.data(), line.size());
  }
  if (to_stderr) {
    // Whatever standard error is (closed, a full pipe), the line is only dropped.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  }
}

}  // namespace

std::optional<Level> parse_level(std::string_view word) {
  for (Level level : {Level::error, Level::warn, Level::info, Level::debug})
    if (word == level_name(level)) return level;
  return std::nullopt;
}

const char* level_name(Level level) {
  switch (level) {
    case Level::error: return "error";
    case Level::warn: return "warn";
    case Level::info: return "info";
    case Level::debug: return "debug";
  }
  return "?";
}

void write(Level level, std::string_view where, std::string_view what) noexcept {
  const int kept_errno = errno;
  try {
    write_line(level, where, what);
  } catch (...) {
    // No memory for the line: the log is the one place that can't record its own failure.
  }
  errno = kept_errno;
}

std::string describe(std::exception_ptr escaped) {
  if (!escaped) return "no exception";
  try {
    std::rethrow_exception(escaped);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

void swallowed(std::string_view where, std::exception_ptr caught, Level level) noexcept {
  const int kept_errno = errno;
  try {
    write(level, where, "swallowed: " + describe(caught));
  } catch (...) {
    // As in write: the line is dropped.
  }
  errno = kept_errno;
}

void set_stderr_level(std::optional<Level> level) noexcept {
  stderr_level.store(level ? static_cast<int>(*level) : kNoStderr, std::memory_order_relaxed);
}

std::string default_file() {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/zephyra/zephyra.log";
}

void use_file(std::string path, int64_t kept_bytes) {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  s.file.reset();
  s.path = std::move(path);
  s.kept_bytes = kept_bytes;
  s.chosen = true;
  s.unusable = false;
}

}  // namespace zephyra::log

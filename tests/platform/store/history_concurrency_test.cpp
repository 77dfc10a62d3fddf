// A program killed while it records history entries leaves the history whole: every row is one
// whole entry, none is missing before the last, the title index holds exactly the rows, and the
// database passes SQLite's own check.
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/store/history.h"
#include "platform/store/history_support.h"
#include "platform/store/registry_support.h"

extern char** environ;

namespace zephyra {
namespace {

using namespace history_test;

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};

std::string first_column(const std::filesystem::path& file, const char* sql) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
  std::string text;
  const auto collect = [](void* out, int, char** values, char**) {
    *static_cast<std::string*>(out) += values[0] ? values[0] : "NULL";
    return 0;
  };
  if (sqlite3_exec(db.get(), sql, collect, &text, nullptr) != SQLITE_OK) return "failed";
  return text;
}

TEST(HistoryKill, AWriterKilledMidRecordLeavesTheHistoryWhole) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  std::size_t before = 0;
  // A few kills, each landing at some other point of a record.
  for (int kill = 0; kill < 3; ++kill) {
    std::string program = ZEPHYRA_HISTORY_WRITER;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Well into writing, judged by what it wrote rather than by a clock.
    const std::size_t target = before + 10 + static_cast<std::size_t>(kill) * 5;
    for (;;) {
      const std::string count = first_column(config.database(), "SELECT count(*) FROM history");
      if (count != "failed" && std::stoul(count) >= target) break;
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the writer ended on its own";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    const auto rows = history::list();
    ASSERT_GE(rows.size(), target);
    // Each run numbers from 0 again: a run's numbers are 0..k without a gap, newest first.
    std::multiset<uint32_t> numbers;
    for (const auto& row : rows) {
      const auto n = number_of(row);
      ASSERT_TRUE(n.has_value()) << "a torn row: " << row.id;
      numbers.insert(*n);
    }
    for (uint32_t n = 1; n < rows.size(); ++n) {
      if (numbers.count(n) > 0) {
        EXPECT_GE(numbers.count(n - 1), numbers.count(n)) << n;
      }
    }
    if (history::full_text_search_available()) {
      EXPECT_EQ(history::list("harbour").size(), rows.size()) << "the title index lost rows";
      EXPECT_EQ(first_column(config.database(),
                             "SELECT count(*) FROM history_titles WHERE history_titles MATCH 'clip'"),
                std::to_string(rows.size()));
      // The index's own check against the rows it indexes (fails on an index out of step).
      EXPECT_EQ(first_column(config.database(),
                             "INSERT INTO history_titles(history_titles, rank) VALUES('integrity-check', 1)"),
                "");
    }
    EXPECT_EQ(first_column(config.database(), "PRAGMA integrity_check"), "ok");
    before = rows.size();
  }
}

}  // namespace
}  // namespace zephyra

// Threads of one process and other processes writing the settings database at once: no write
// may fail, no value may be lost, torn or mixed with another, and a writer killed mid-write
// leaves every value whole.
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/registry.h"
#include "platform/store/registry_support.h"

extern char** environ;

namespace zephyra {
namespace {

using namespace registry_test;

// A running registry_writer; killed and reaped on destruction if still running.
class Writer {
 public:
  Writer(uint32_t writer, std::string rounds) {
    std::string program = ZEPHYRA_REGISTRY_WRITER;
    std::string id = std::to_string(writer);
    char* argv[] = {program.data(), id.data(), rounds.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Writer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      finish();
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether it is still running; reaps it when it has ended.
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    status_ = status;
    pid_ = -1;
    return false;
  }
  // Waits for the end; the exit code, or nullopt when it did not exit normally.
  std::optional<int> finish() {
    if (pid_ > 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
      pid_ = -1;
    }
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }
  void kill_now() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    finish();
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};

// SQLite's own check of the whole file, through a connection of the test's own.
std::string integrity_of(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
  if (opened != SQLITE_OK) return "cannot open";
  std::string result;
  const auto collect = [](void* out, int columns, char** values, char**) {
    for (int i = 0; i < columns; ++i) *static_cast<std::string*>(out) += values[i] ? values[i] : "";
    return 0;
  };
  if (sqlite3_exec(db.get(), "PRAGMA integrity_check", collect, &result, nullptr) != SQLITE_OK) {
    return "check failed";
  }
  return result;
}

// Waits until every started writer has announced itself; false if one ended before that.
bool wait_until_ready(const RegistryKey& key, std::vector<std::unique_ptr<Writer>>& writers,
                      const std::vector<uint32_t>& ids) {
  for (std::size_t i = 0; i < writers.size(); ++i) {
    while (!key.value_exists("Ready" + std::to_string(ids[i]))) {
      if (!writers[i]->running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

struct ThreadResult {
  const char* failure = nullptr;
  uint32_t round = 0;
};

// Runs write_rounds for each id on a thread of its own, each with its own key, all starting at
// once; the first open of a fresh database is part of the race.
std::vector<ThreadResult> run_threads(const std::vector<uint32_t>& ids, uint32_t rounds) {
  std::vector<ThreadResult> results(ids.size());
  std::latch start(static_cast<std::ptrdiff_t>(ids.size()));
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < ids.size(); ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        auto key = RegistryKey::open(kSettingsKey);
        if (!key) {
          results[t].failure = "open failed";
          return;
        }
        results[t].failure = write_rounds(*key, ids[t], rounds, results[t].round);
      });
    }
  }
  return results;
}

// Every writer's own values hold its last round, and the shared value is some writer's last.
void expect_final_values(const std::vector<uint32_t>& ids, uint32_t rounds) {
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key.has_value());
  const uint32_t last = rounds - 1;
  std::set<int32_t> last_numbers;
  std::set<std::string> last_texts;
  for (const uint32_t id : ids) {
    const auto text = key->read_string(text_name(id));
    ASSERT_TRUE(text.has_value()) << "writer " << id;
    EXPECT_EQ(payload_origin(*text), (PayloadOrigin{id, last})) << "writer " << id;
    EXPECT_EQ(key->read_integer(number_name(id)), make_number(id, last)) << "writer " << id;
    last_numbers.insert(make_number(id, last));
    last_texts.insert(make_payload(id, last));
  }
  if (last % 2 == 1) {
    const auto shared = key->read_integer("Shared");
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(last_numbers.count(*shared), 1u) << *shared;
  } else {
    const auto shared = key->read_string("Shared");
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(last_texts.count(*shared), 1u);
  }
}

class RegistryConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(config_.ok()); }
  TemporaryConfig config_;
};

TEST_F(RegistryConcurrencyTest, ManyThreadsOpenAFreshDatabaseAtOnce) {
  // Creating the file, switching it to WAL and creating the tables all race here; a few fresh
  // folders give the race a few chances.
  for (int round = 0; round < 10; ++round) {
    TemporaryConfig fresh;
    ASSERT_TRUE(fresh.ok());
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<int> written(kThreads, 0);
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          start.arrive_and_wait();
          // Deep, overlapping paths make the parent keys race as well.
          const std::string path = "\\SOFTWARE\\Talvik\\Zephyra\\T" + std::to_string(t % 3) +
                                   "\\Leaf" + std::to_string(t);
          auto key = RegistryKey::open(path);
          written[t] = key && key->write_integer("Id", t) ? 1 : 0;
        });
      }
    }
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(written[t], 1) << "round " << round << " thread " << t;
      const std::string path =
          "\\SOFTWARE\\Talvik\\Zephyra\\T" + std::to_string(t % 3) + "\\Leaf" + std::to_string(t);
      auto key = RegistryKey::open(path);
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(key->read_integer("Id"), t) << path;
    }
    EXPECT_EQ(integrity_of(fresh.database()), "ok");
  }
}

TEST_F(RegistryConcurrencyTest, KeysOpenedAndClosedForEveryCallLoseNothing) {
  // As the program uses the store: every call opens its own connection and closes it, so the
  // last connection's close (which checkpoints and removes the log) keeps meeting new opens.
  constexpr int kThreads = 6;
  constexpr int kRounds = 150;
  std::latch start(kThreads);
  std::atomic<int> failures{0};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        const std::string name = "V" + std::to_string(t);
        for (int round = 0; round < kRounds; ++round) {
          {
            auto key = RegistryKey::open(kSettingsKey);
            if (!key || !key->write_integer(name, round)) ++failures;
          }
          auto key = RegistryKey::open(kSettingsKey);
          if (!key || key->read_integer(name) != round) ++failures;
        }
      });
    }
  }
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(RegistryConcurrencyTest, ThreadsWritingTheirOwnAndASharedValueLoseNothing) {
  const std::vector<uint32_t> ids = {0, 1, 2, 3, 4, 5};
  constexpr uint32_t kRounds = 60;
  const auto results = run_threads(ids, kRounds);
  for (std::size_t t = 0; t < ids.size(); ++t) {
    EXPECT_EQ(results[t].failure, nullptr)
        << "writer " << ids[t] << ": " << results[t].failure << " in round " << results[t].round;
  }
  expect_final_values(ids, kRounds);
  EXPECT_EQ(integrity_of(config_.database()), "ok");
}

TEST_F(RegistryConcurrencyTest, ReadersNeverSeeATornSharedValue) {
  const std::vector<uint32_t> ids = {10, 11, 12, 13};
  constexpr uint32_t kRounds = 60;
  {
    // A value from the start, so a reader that finds none has caught a write half done.
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->write_string("Shared", make_payload(99, 0)));
  }
  std::atomic<bool> writing{true};
  std::atomic<int> bad_reads{0};
  std::vector<std::jthread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      auto key = RegistryKey::open(kSettingsKey);
      if (!key) {
        bad_reads.fetch_add(1);
        return;
      }
      // At least one read after the writers are done, however the threads get scheduled.
      bool more = true;
      while (more) {
        more = writing.load();
        if (!shared_value_is_whole(*key)) bad_reads.fetch_add(1);
      }
    });
  }
  const auto results = run_threads(ids, kRounds);
  writing.store(false);
  readers.clear();  // joins
  for (std::size_t t = 0; t < ids.size(); ++t) {
    EXPECT_EQ(results[t].failure, nullptr)
        << "writer " << ids[t] << ": " << results[t].failure << " in round " << results[t].round;
  }
  EXPECT_EQ(bad_reads.load(), 0);
  expect_final_values(ids, kRounds);
}

TEST_F(RegistryConcurrencyTest, SecondProcessWritingAtTheSameTimeLosesNothing) {
  // The other processes open the fresh database too, racing this one's first open.
  const std::vector<uint32_t> process_ids = {100, 101};
  const std::vector<uint32_t> thread_ids = {0, 1, 2};
  constexpr uint32_t kRounds = 80;
  std::vector<std::unique_ptr<Writer>> writers;
  for (const uint32_t id : process_ids) {
    writers.push_back(std::make_unique<Writer>(id, std::to_string(kRounds)));
    ASSERT_TRUE(writers.back()->started());
  }
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key.has_value());
  ASSERT_TRUE(wait_until_ready(*key, writers, process_ids)) << "a writer ended before it was ready";

  ASSERT_TRUE(key->write_integer("Go", 1));
  const auto results = run_threads(thread_ids, kRounds);
  for (std::size_t i = 0; i < writers.size(); ++i) {
    EXPECT_EQ(writers[i]->finish(), 0) << "process writer " << process_ids[i];
  }
  for (std::size_t t = 0; t < thread_ids.size(); ++t) {
    EXPECT_EQ(results[t].failure, nullptr)
        << "writer " << thread_ids[t] << ": " << results[t].failure << " in round "
        << results[t].round;
  }
  std::vector<uint32_t> all = process_ids;
  all.insert(all.end(), thread_ids.begin(), thread_ids.end());
  expect_final_values(all, kRounds);
  EXPECT_EQ(integrity_of(config_.database()), "ok");
}

TEST_F(RegistryConcurrencyTest, WriterKilledMidWriteLeavesEveryValueWhole) {
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key.has_value());
  ASSERT_TRUE(key->write_integer("Go", 1));
  // A few kills, each landing at some other point of a write.
  for (uint32_t writer_id = 200; writer_id < 204; ++writer_id) {
    Writer writer(writer_id, "forever");
    ASSERT_TRUE(writer.started());
    // Let it get well into writing, judged by what it wrote rather than by a clock.
    constexpr uint32_t kTarget = 25;
    for (;;) {
      const auto text = key->read_string(text_name(writer_id));
      const auto origin = text ? payload_origin(*text) : std::nullopt;
      if (text) {
        ASSERT_TRUE(origin.has_value()) << "torn text while the writer runs";
      }
      if (origin && origin->iteration >= kTarget) break;
      ASSERT_TRUE(writer.running()) << "the writer ended on its own";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.kill_now();

    const auto reopened = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(reopened.has_value());
    const auto text = reopened->read_string(text_name(writer_id));
    ASSERT_TRUE(text.has_value());
    const auto origin = payload_origin(*text);
    ASSERT_TRUE(origin.has_value()) << "text torn by the kill";
    EXPECT_GE(origin->iteration, kTarget);
    const auto number = reopened->read_integer(number_name(writer_id));
    ASSERT_TRUE(number.has_value());
    // The number is written right after the text: the same round or the one before.
    EXPECT_TRUE(*number == make_number(writer_id, origin->iteration) ||
                *number == make_number(writer_id, origin->iteration - 1))
        << *number << " after text of round " << origin->iteration;
    EXPECT_TRUE(shared_value_is_whole(*reopened));
    EXPECT_EQ(integrity_of(config_.database()), "ok");
  }
}

}  // namespace
}  // namespace zephyra

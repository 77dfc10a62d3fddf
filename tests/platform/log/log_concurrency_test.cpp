// The log from many threads at once, across the renames of a small file: every line lands whole,
// none is torn by another thread's line or lost into a rename, and both files stay small.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/log.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(LogConcurrency, LinesFromManyThreadsStayWholeAcrossRenames) {
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  constexpr int64_t kKept = 16 * 1024;
  TempDir folder;
  const std::string path = folder.file("zephyra.log");
  log::use_file(path, kKept);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        log::info("thread " + std::to_string(t), "line " + std::to_string(i) + " end");
    });
  for (auto& thread : threads) thread.join();
  log::use_file({});

  const std::string previous = read_file(path + ".1");
  const std::string current = read_file(path);
  EXPECT_LE(static_cast<int64_t>(previous.size()), kKept + 100);
  EXPECT_LE(static_cast<int64_t>(current.size()), kKept + 100);
  const std::regex whole(".*Z info  thread [0-7]: line [0-9]+ end");
  std::istringstream in(previous + current);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
  // A rename keeps the lines before it: the two files hold more than one file's worth.
  EXPECT_GT(lines * 50, kKept);
  EXPECT_EQ((previous + current).back(), '\n');
}

}  // namespace
}  // namespace zephyra

// The log: lines that land whole in a real file, levels that filter them, a file that stays small,
// that only its owner reads, and that never disturbs its caller when it can't be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/log/log.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

using testing::read_file;
using testing::TempDir;

// Checks the log by writing through it, then reading back the file it leaves and, in some tests,
// the captured standard error. LogTest points the log at a file before each test body runs; tests
// that need another size limit, path or folder call use_file again over that. The target and the
// standard error level are state that outlasts a single call, so they have to be set before the
// lines under test are written. lines_of cuts the text read back into lines to count or match.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline and also yields a last line that lacks one, so a count from here
  // doesn't prove the text ended in a newline. Empty text gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The log is the process's own: each test gives it a file in its temporary folder and puts
// back what it changed.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { log::use_file(folder_.file("zephyra.log")); }
  // Runs before folder_ is destroyed, so the log has let go of the path by then.
  void TearDown() override {
    log::set_stderr_level(std::nullopt);
    log::use_file({});
  }
  std::string path() const { return folder_.file("zephyra.log"); }
  TempDir folder_;
};

TEST_F(LogTest, ALineCarriesTimeLevelWhereAndWhat) {
  log::warn("resolve", "the page\nwas short");
  const auto lines = lines_of(read_file(path()));
  ASSERT_EQ(lines.size(), 1u);  // the newline in the text is a space
  // regex_match has to cover the whole line, so stray text at either end fails too.
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z "
                           "warn  resolve: the page was short")))
      << lines[0];
  EXPECT_EQ(files::status(path())->mode, 0600u);
}

TEST_F(LogTest, LevelsFilterTheFileAndStandardError) {
  struct Row {
    const char* name;
    // The level also affects the file: debug lines reach it only in the row that copies debug to
    // standard error.
    std::optional<log::Level> stderr_level;
    const char* in_file;    // the levels written that reach the file, in order
    const char* in_stderr;  // and standard error
  } rows[] = {
      {"no copy", std::nullopt, "error warn info", ""},
      {"warn", log::Level::warn, "error warn info", "error warn"},
      {"debug", log::Level::debug, "error warn info debug", "error warn info debug"},
      {"error", log::Level::error, "error warn info", "error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh folder for each row, so the file holds that row's lines alone.
    TempDir folder;
    log::use_file(folder.file("zephyra.log"));
    log::set_stderr_level(row.stderr_level);
    ::testing::internal::CaptureStderr();
    for (log::Level level : {log::Level::error, log::Level::warn, log::Level::info, log::Level::debug})
      log::write(level, "test", "line");
    const std::string copied = ::testing::internal::GetCapturedStderr();
    auto levels = [](const std::string& text) {
      std::string found;
      for (const std::string& line : lines_of(text)) {
        std::istringstream words(line);
        std::string time, level;
        // The level is the second word: a line such as "<time> warn  test: line" gives "warn", and
        // >> skips the double space.
        words >> time >> level;
        found += (found.empty() ? "" : " ") + level;
      }
      return found;
    };
    EXPECT_EQ(levels(read_file(folder.file("zephyra.log"))), row.in_file);
    EXPECT_EQ(levels(copied), row.in_stderr);
  }
}

TEST_F(LogTest, SwallowedNamesWhatWasCaught) {
  struct Row {
    std::function<void()> thrower;
    const char* expected;
  } rows[] = {
      {[] { throw std::runtime_error("disk on fire"); }, "dl_file: swallowed: disk on fire"},
      {[] { throw 42; }, "dl_file: swallowed: an exception of unknown type"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    try {
      row.thrower();
    } catch (...) {
      // Gets only the place, so the message has to come from the exception being handled; the call
      // belongs inside the catch block.
      log::swallowed("dl_file");
    }
  }
  const auto lines = lines_of(read_file(path()));
  // Stops the test on a wrong count, which keeps rows[i] below within its two entries.
  ASSERT_EQ(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find(rows[i].expected), std::string::npos) << lines[i];
}

TEST_F(LogTest, AFullFileIsRenamedOnceAndBothStaySmall) {
  constexpr int64_t kKept = 4096;
  log::use_file(path(), kKept);
  const std::string what(60, 'x');
  // A line is about 100 bytes, so 1000 of them come to some 100 KB and pass the 4096 limit many
  // times over.
  for (int i = 0; i < 1000; ++i) log::info("test", what + std::to_string(i));
  const std::string current = read_file(path());
  const std::string previous = read_file(path() + ".1");
  // The 1 is the newline that lines_of dropped. Both files may pass the limit by at most one such
  // line.
  const int64_t line = static_cast<int64_t>(lines_of(current).front().size()) + 1;
  EXPECT_LE(static_cast<int64_t>(current.size()), kKept + line);
  EXPECT_LE(static_cast<int64_t>(previous.size()), kKept + line);
  // The renamed file must be nearly full, within a line of 4096 bytes, so a rename that comes too
  // early fails here.
  EXPECT_GT(static_cast<int64_t>(previous.size()), kKept - line);
  EXPECT_NE(current.find(what + "999\n"), std::string::npos);
  // However many renames there were, a single older file is kept.
  EXPECT_FALSE(files::exists(path() + ".2"));
  EXPECT_EQ(files::status(path() + ".1")->mode, 0600u);
}

TEST_F(LogTest, NothingIsCreatedBeforeTheFirstLine) {
  log::debug("test", "not kept without a debug copy");
  EXPECT_FALSE(files::exists(path()));
}

TEST_F(LogTest, TheDefaultFileLivesInTheStateFolderForItsOwnerOnly) {
  struct Row {
    const char* name;
    const char* state_home;  // nullptr: unset
    std::string expected;
  } rows[] = {
      {"XDG_STATE_HOME", "/state/deep", "/state/deep/zephyra/zephyra.log"},
      {"unset", nullptr, "/home/.local/state/zephyra/zephyra.log"},
      {"relative, ignored", "state", "/home/.local/state/zephyra/zephyra.log"},
  };
  const char* old_state = std::getenv("XDG_STATE_HOME");
  // Copied into strings because the setenv calls below may invalidate what getenv returned.
  const std::string kept_state = old_state ? old_state : "";
  const std::string kept_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    ::setenv("HOME", folder.file("home").c_str(), 1);
    if (row.state_home == nullptr) {
      ::unsetenv("XDG_STATE_HOME");
    } else {
      // An absolute value is moved under the temporary folder; "state" stays relative, to show
      // that it is passed over for HOME.
      const std::string state = row.state_home[0] == '/' ? folder.path() + row.state_home : row.state_home;
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    const std::string expected = folder.path() + row.expected;
    ASSERT_EQ(log::default_file(), expected);
    log::use_file(log::default_file());
    log::error("test", "one line");
    EXPECT_EQ(lines_of(read_file(expected)).size(), 1u);
    EXPECT_EQ(files::status(expected)->mode, 0600u);
    // Cuts the file name off at the last slash, leaving the zephyra folder itself.
    EXPECT_EQ(files::status(expected.substr(0, expected.rfind('/')))->mode, 0700u);
    log::use_file({});
  }
  ::setenv("HOME", kept_home.c_str(), 1);
  // Tells a variable that was unset from one set to empty, which kept_state alone can't.
  if (old_state != nullptr)
    ::setenv("XDG_STATE_HOME", kept_state.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

TEST_F(LogTest, AnUnwritableLogChangesNothingForTheCaller) {
  // A file where the state folder should be (root may write any folder, but no one can make a
  // folder inside a file), and a device that refuses every write.
  testing::write_file(folder_.file("state"), "a file");
  for (const std::string& target : {folder_.file("state/zephyra/zephyra.log"), std::string("/dev/full")}) {
    SCOPED_TRACE(target);
    log::use_file(target);
    log::set_stderr_level(log::Level::warn);
    ::testing::internal::CaptureStderr();
    // A value that differs from the ENOSPC a write to /dev/full fails with, so an errno leaking
    // out of the log would show.
    errno = ENOSPC + 1;
    EXPECT_NO_THROW(log::error("test", "can't be kept"));
    EXPECT_EQ(errno, ENOSPC + 1);
    try {
      throw std::runtime_error("swallowed anyway");
    } catch (...) {
      // The second of the two lines expected on standard error; the failed file write must add
      // none of its own.
      log::swallowed("test");
    }
    EXPECT_EQ(errno, ENOSPC + 1);
    // The copy on standard error still arrives.
    EXPECT_EQ(lines_of(::testing::internal::GetCapturedStderr()).size(), 2u);
  }
  EXPECT_EQ(read_file(folder_.file("state")), "a file");
}

}  // namespace
}  // namespace zephyra

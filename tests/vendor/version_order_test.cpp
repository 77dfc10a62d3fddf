// Which published version is offered: only one newer than the program's, compared part by part
// as numbers; and where the program lies decides whether the update may replace it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "vendor/program_place.h"
#include "vendor/version_order.h"

namespace zephyra {
namespace {

TEST(VersionOrder, NewerOnlyWhenANumberedPartIsGreater) {
  struct Case {
    const char* published;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"1.1.2.8", "1.1.2.7", true},
      {"1.1.2.7", "1.1.2.7", false},
      {"1.1.2.6", "1.1.2.7", false},        // older: never offered
      {"1.1.2.10", "1.1.2.9", true},        // numbers, not texts: "10" > "9"
      {"1.1.2.9", "1.1.2.10", false},
      {"1.2", "1.1.9.9", true},             // fewer parts
      {"2", "1.1.2.7", true},
      {"1.1.2.7.1", "1.1.2.7", true},       // one part more
      {"1.1.2.7.0", "1.1.2.7", false},      // a missing part counts as 0
      {"01.1.2.7", "1.1.2.7", false},       // leading zeros change no value
      {"1.1.2.010", "1.1.2.9", true},
      {"99999999999999999999999.0", "1.1.2.7", true},  // any length, no overflow
      {"1.1.2.7", "99999999999999999999999.0", false},
      {"1.1.2.9B", "1.1.2.7", false},       // not a dotted number: not newer
      {"1.1.2.8 ", "1.1.2.7", false},
      {" 1.1.2.8", "1.1.2.7", false},
      {"1..2.8", "1.1.2.7", false},
      {"1.1.2.8.", "1.1.2.7", false},
      {".1.1.2.8", "1.1.2.7", false},
      {"-1.1.2.8", "1.1.2.7", false},
      {"+2", "1.1.2.7", false},
      {"", "1.1.2.7", false},
      {"1.1.2.8", "", false},               // a program without a version is offered nothing
      {"1.1.2.8", "unknown", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.published) + " over " + c.current);
    EXPECT_EQ(is_newer_version(c.published, c.current), c.newer);
  }
}

TEST(ProgramPlace, PackagePathsAreUnderUsrButNotUsrLocal) {
  struct Case {
    const char* path;
    bool package;
  };
  const Case cases[] = {
      {"/usr/bin/zephyra", true},        {"/usr/lib/zephyra/zephyra", true},
      {"/usr/local/bin/zephyra", false}, {"/usr/local/zephyra", false},
      {"/usrx/zephyra", false},          {"/home/u/usr/bin/zephyra", false},
      {"/opt/zephyra/zephyra", false},   {"usr/bin/zephyra", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_package_path(c.path), c.package);
  }
}

TEST(ProgramPlace, WritableFolderIsReplaceable) {
  testing::TempDir folder;
  EXPECT_EQ(program_place(folder.file("zephyra")), ProgramPlace::replaceable);
}

TEST(ProgramPlace, UnusablePathsAreNotReplaceable) {
  testing::TempDir folder;
  EXPECT_EQ(program_place(""), ProgramPlace::folder_not_writable);
  EXPECT_EQ(program_place(std::string("/tmp/\0zephyra", 13)), ProgramPlace::folder_not_writable);
  EXPECT_EQ(program_place(folder.file("missing/zephyra")), ProgramPlace::folder_not_writable);
  EXPECT_EQ(program_place("/usr/bin/zephyra"), ProgramPlace::package_owned);
}

// A link from a writable folder to a package's file is still the package's.
TEST(ProgramPlace, ALinkedProgramCountsWhereItLies) {
  testing::TempDir folder;
  ASSERT_EQ(::symlink("/usr/bin/env", folder.file("zephyra").c_str()), 0);
  EXPECT_EQ(program_place(folder.file("zephyra")), ProgramPlace::package_owned);
}

// Read-only for everyone; root passes any permission check, so as root the check runs in a
// child process that has become another user.
TEST(ProgramPlace, FolderTheUserCantWriteIsNotReplaceable) {
  testing::TempDir folder;
  const std::string locked = folder.file("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(program_place(locked + "/zephyra"), ProgramPlace::folder_not_writable);
    return;
  }
  ::chmod(folder.path().c_str(), 0755);  // the other user must reach the folder
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const bool writable_next_door = program_place(locked + "/zephyra") == ProgramPlace::replaceable;
    ::_exit(writable_next_door ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zephyra

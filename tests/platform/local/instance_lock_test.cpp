// The one-program-per-store lock inside one process: flock locks belong to the open file, so a
// second take here meets the first just as a second program would. The lock lives in the user's
// runtime folder when that folder can be trusted, else beside the store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/local/instance_lock.h"
#include "platform/store/registry_support.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using Outcome = InstanceLock::Outcome;
using registry_test::RuntimeFolderSetting;
using registry_test::TemporaryConfig;

// A runtime folder as the session manager makes one: the user's own, mode 0700 (mkdtemp's).
struct PrivateRuntimeFolder {
  testing::TempDir dir;
  RuntimeFolderSetting setting{dir.path()};
};

fs::path beside_the_store(const TemporaryConfig& config) {
  return config.folder() / "Talvik" / "Zephyra" / "zephyra.lock";
}

// A plain file where the program's folder should be: nothing can be made under it.
void block_store_folder(const TemporaryConfig& config) {
  fs::create_directories(config.folder() / "Talvik");
  std::FILE* blocker = std::fopen((config.folder() / "Talvik" / "Zephyra").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
}

std::size_t entries_in(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// Where a test's lock goes: a private runtime folder, or none at all, so it goes beside the store.
struct LockPlace {
  explicit LockPlace(bool in_runtime_folder) {
    if (in_runtime_folder)
      runtime.emplace();
    else
      none.emplace(std::nullopt);
  }
  std::optional<PrivateRuntimeFolder> runtime;
  std::optional<RuntimeFolderSetting> none;
};

TEST(InstanceLockTest, SecondTakeOnTheSameStoreIsRefusedUntilTheFirstEnds) {
  for (const bool in_runtime_folder : {false, true}) {
    SCOPED_TRACE(in_runtime_folder ? "in the runtime folder" : "beside the store");
    const LockPlace place(in_runtime_folder);
    TemporaryConfig config;
    ASSERT_TRUE(config.ok());
    std::optional<InstanceLock> first(InstanceLock::take());
    EXPECT_EQ(first->outcome(), Outcome::kTaken);
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kHeld);
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kHeld);  // a refused take holds nothing

    InstanceLock moved = std::move(*first);
    first.reset();  // the moved-from object must not release the lock it gave away
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kHeld);
    moved = InstanceLock::take();  // replaced by a refused take: the old lock is released
    EXPECT_EQ(moved.outcome(), Outcome::kHeld);
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kTaken);
    const auto file = InstanceLock::file();
    ASSERT_TRUE(file.has_value());
    if (in_runtime_folder)
      EXPECT_EQ(file->parent_path(), fs::path(place.runtime->dir.path()));
    else
      EXPECT_EQ(*file, beside_the_store(config));
  }
}

TEST(InstanceLockTest, StoresOfOtherConfigFoldersNeverMeet) {
  for (const bool in_runtime_folder : {false, true}) {
    SCOPED_TRACE(in_runtime_folder ? "in the runtime folder" : "beside the store");
    const LockPlace place(in_runtime_folder);
    TemporaryConfig one;
    ASSERT_TRUE(one.ok());
    const InstanceLock first = InstanceLock::take();
    const auto first_file = InstanceLock::file();
    TemporaryConfig other;  // points XDG_CONFIG_HOME elsewhere
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(first.outcome(), Outcome::kTaken);
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kTaken);
    EXPECT_NE(InstanceLock::file(), first_file);
  }
}

// The fault this mends: a lock that could not be opened was taken for no lock at all, and two
// programs ran on one store. Whatever stands in the lock's way is told, and nothing is taken.
TEST(InstanceLockTest, ALockThatCannotBeTakenSaysWhyAndTakesNothing) {
  const RuntimeFolderSetting none(std::nullopt);
  testing::TempDir scratch;
  const std::string elsewhere = scratch.file("elsewhere");
  std::FILE* made = std::fopen(elsewhere.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  const struct Row {
    const char* name;
    void (*block)(const TemporaryConfig& config, const std::string& elsewhere);
    const char* reason;
  } rows[] = {
      {"the store's folder is a plain file",
       [](const TemporaryConfig& config, const std::string&) { block_store_folder(config); },
       "Not a directory"},
      {"a symbolic link where the lock should be",
       [](const TemporaryConfig& config, const std::string& target) {
         fs::create_directories(beside_the_store(config).parent_path());
         fs::create_symlink(target, beside_the_store(config));
       },
       "a symbolic link stands where the lock file should be"},
      {"a link to nowhere", [](const TemporaryConfig& config, const std::string& target) {
         fs::create_directories(beside_the_store(config).parent_path());
         fs::create_symlink(target + "-missing", beside_the_store(config));
       },
       "a symbolic link stands where the lock file should be"},
      {"a folder where the lock should be",
       [](const TemporaryConfig& config, const std::string&) {
         fs::create_directories(beside_the_store(config));
       },
       "Is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TemporaryConfig config;
    ASSERT_TRUE(config.ok());
    row.block(config, elsewhere);
    const InstanceLock lock = InstanceLock::take();
    EXPECT_EQ(lock.outcome(), Outcome::kFailed);
    // The folder or the file that stands in the way, and what stands there.
    EXPECT_TRUE(lock.reason().starts_with(config.folder().string() + "/Talvik/Zephyra"))
        << lock.reason();
    EXPECT_TRUE(lock.reason().ends_with(std::string(": ") + row.reason)) << lock.reason();
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kFailed);  // nothing was taken
    EXPECT_FALSE(fs::exists(elsewhere + "-missing"));  // a link is never followed
  }
  EXPECT_EQ(fs::file_size(elsewhere), 0u);
}

// A lock file made before its folder became read-only, and read-only itself: flock holds on a
// descriptor opened for reading, so the program still starts, and still keeps a second one off.
// Root opens any file for writing, so the takes run in a child that has given root up.
TEST(InstanceLockTest, ALockFileThatCanOnlyBeReadStillHoldsTheStore) {
  const RuntimeFolderSetting none(std::nullopt);
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  ASSERT_EQ(InstanceLock::take().outcome(), Outcome::kTaken);  // made, and let go
  const fs::path lock = beside_the_store(config);
  const bool root = ::geteuid() == 0;
  if (root) {
    fs::permissions(config.folder(), fs::perms::all);
    for (const fs::path& each : {config.folder() / "Talvik", lock.parent_path(), lock})
      ASSERT_EQ(::chown(each.c_str(), 65534, 65534), 0);
  }
  fs::permissions(lock, fs::perms::owner_read);
  fs::permissions(lock.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  const pid_t child = root ? ::fork() : 0;
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool user = !root || (::setgid(65534) == 0 && ::setuid(65534) == 0);
    const InstanceLock first = InstanceLock::take();
    const int code = !user ? 2
                     : first.outcome() != Outcome::kTaken ? 3
                     : InstanceLock::take().outcome() != Outcome::kHeld ? 4
                                                          : 0;
    if (root) ::_exit(code);
    EXPECT_EQ(code, 0) << first.reason();
  } else {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  fs::permissions(lock.parent_path(), fs::perms::owner_all);
}

// The fault this place mends: a store folder that can't be written skipped the lock, and two
// programs ran on one store. A plain file in the folder's place stops root as well as a user.
TEST(InstanceLockTest, AStoreFolderThatCannotBeWrittenStillMeetsInTheRuntimeFolder) {
  const PrivateRuntimeFolder runtime;
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  block_store_folder(config);

  const InstanceLock first = InstanceLock::take();
  EXPECT_EQ(first.outcome(), Outcome::kTaken);
  EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kHeld);

  const auto file = InstanceLock::file();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->parent_path(), fs::path(runtime.dir.path()));
  const std::string name = file->filename().string();
  EXPECT_TRUE(name.starts_with("zephyra-") && name.ends_with(".lock")) << name;
  EXPECT_EQ(name.size(), std::string("zephyra-.lock").size() + 32) << name;
  struct stat status {};
  ASSERT_EQ(::lstat(file->c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_regular_file(config.folder() / "Talvik" / "Zephyra"));  // nothing made there
}

TEST(InstanceLockTest, AnUntrustedRuntimeFolderLeavesTheLockBesideTheStore) {
  testing::TempDir scratch;
  const std::string file = scratch.file("plain-file");
  std::FILE* made = std::fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  const auto folder_with_mode = [&](const std::string& name, fs::perms mode) {
    const std::string path = scratch.file(name);
    fs::create_directory(path);
    fs::permissions(path, mode);
    return path;
  };
  const fs::perms owner = fs::perms::owner_all;
  const struct Row {
    const char* name;
    std::optional<std::string> value;
  } rows[] = {
      {"unset", std::nullopt},
      {"empty", ""},
      {"relative", "run/user"},
      {"missing", scratch.file("missing")},
      {"a plain file", file},
      {"open to everyone", folder_with_mode("everyone", fs::perms::all)},
      {"readable by the group", folder_with_mode("group", owner | fs::perms::group_read |
                                                              fs::perms::group_exec)},
      {"enterable by others", folder_with_mode("others", owner | fs::perms::others_exec)},
      {"sticky", folder_with_mode("sticky", owner | fs::perms::sticky_bit)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RuntimeFolderSetting setting(row.value);
    TemporaryConfig config;
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(InstanceLock::file(), beside_the_store(config));
    const InstanceLock first = InstanceLock::take();
    EXPECT_EQ(first.outcome(), Outcome::kTaken);
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kHeld);
    EXPECT_TRUE(fs::is_regular_file(beside_the_store(config)));
  }
  for (const char* folder : {"everyone", "group", "others", "sticky"})
    EXPECT_EQ(entries_in(scratch.file(folder)), 0u) << folder;
}

TEST(InstanceLockTest, AnotherUsersRuntimeFolderIsNotTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  testing::TempDir scratch;
  const std::string theirs = scratch.file("theirs");
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms::owner_all);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);  // nobody's
  const RuntimeFolderSetting setting(theirs);
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(InstanceLock::file(), beside_the_store(config));
  EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kTaken);
  EXPECT_EQ(entries_in(theirs), 0u);
}

TEST(InstanceLockTest, OneStoreIsOneLockHoweverItsPathIsSpelled) {
  const PrivateRuntimeFolder runtime;
  TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  testing::TempDir scratch;
  const fs::path link = scratch.file("config-link");
  fs::create_directory_symlink(config.folder(), link);
  fs::create_directories(config.folder() / "sub");

  const InstanceLock first = InstanceLock::take();
  ASSERT_EQ(first.outcome(), Outcome::kTaken);
  const auto file = InstanceLock::file();
  // The store's own folder does not exist yet in the first two: its path is kept as written.
  for (const fs::path& spelling :
       {config.folder() / "sub" / "..", config.folder() / "." / "", link}) {
    SCOPED_TRACE(spelling.string());
    setenv("XDG_CONFIG_HOME", spelling.c_str(), 1);
    EXPECT_EQ(InstanceLock::file(), file);
    EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kHeld);
  }
  EXPECT_EQ(entries_in(runtime.dir.path()), 1u);
}

}  // namespace
}  // namespace zephyra

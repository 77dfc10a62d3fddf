// The one-program-per-store lock inside one process: flock locks belong to the open file, so a
// second take here meets the first just as a second program would.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/instance_lock.h"
#include "registry/registry_support.h"

namespace zephyra {
namespace {

using Outcome = InstanceLock::Outcome;

TEST(InstanceLockTest, SecondTakeOnTheSameStoreIsRefusedUntilTheFirstEnds) {
  registry_test::TemporaryConfig config;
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
  EXPECT_EQ(InstanceLock::file(), config.folder() / "Talvik" / "Zephyra" / "zephyra.lock");
}

TEST(InstanceLockTest, StoresOfOtherConfigFoldersNeverMeet) {
  registry_test::TemporaryConfig one;
  ASSERT_TRUE(one.ok());
  const InstanceLock first = InstanceLock::take();
  registry_test::TemporaryConfig other;  // points XDG_CONFIG_HOME elsewhere
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(first.outcome(), Outcome::kTaken);
  EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kTaken);
}

TEST(InstanceLockTest, AFolderThatCannotHoldTheLockTakesNothing) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  // A plain file where the program's folder should be: no lock file can be made.
  std::filesystem::create_directories(config.folder() / "Talvik");
  std::FILE* blocker = std::fopen((config.folder() / "Talvik" / "Zephyra").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  EXPECT_EQ(InstanceLock::take().outcome(), Outcome::kUnknown);
}

}  // namespace
}  // namespace zephyra

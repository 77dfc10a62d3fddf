// The home folder both the settings store and the default download folder start from: $HOME,
// else the account's folder, never an empty path.
#include "platform/files/home_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zephyra {
namespace {

// HOME as the test found it, put back whatever a row did to it.
class HomeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  void TearDown() override {
    if (saved_)
      setenv("HOME", saved_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::optional<std::string> saved_;
};

std::optional<std::filesystem::path> account_folder() {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || *entry->pw_dir == '\0') return std::nullopt;
  return std::filesystem::path(entry->pw_dir);
}

TEST_F(HomeFolder, HomeVariableElseTheAccountsFolder) {
  struct Row {
    const char* what;
    std::optional<std::string> home;  // nullopt: unset
    std::optional<std::filesystem::path> expected;
  } rows[] = {
      {"set", "/srv/someone", std::filesystem::path("/srv/someone")},
      {"kept as written", "/srv/someone/", std::filesystem::path("/srv/someone/")},
      {"empty counts as unset", "", account_folder()},
      {"unset", std::nullopt, account_folder()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.home)
      setenv("HOME", row.home->c_str(), 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(home_folder(), row.expected);
  }
}

}  // namespace
}  // namespace zephyra

// What "Save to:" and --dir may name: a leading "~" is the home folder, a full path is kept, and
// nothing is ever taken from the working directory.
#include <gtest/gtest.h>

#include <string>

#include "resolve/save_folder.h"
#include "support/temp_dir.h"
#include "support/tls_server.h"

namespace zephyra::testing {
namespace {

constexpr const char* kNotFull = "the save folder is not a full path: start it with / or ~/";
constexpr const char* kOtherHome = "the save folder is not a full path: ~name (another account's home) is not taken";

TEST(SaveFolder, ATildeIsTheHomeFolderAndARelativeFolderIsRefused) {
  TempDir home;
  const ScopedEnv at_home("HOME", home.path());
  struct Row {
    std::string typed;
    std::string path;     // empty: refused
    std::string refused;
  } rows[] = {
      {"~", home.path(), ""},
      {"~/", home.path() + "/", ""},
      {"~/Movies", home.path() + "/Movies", ""},
      {"~/Movies/~/x", home.path() + "/Movies/~/x", ""},  // only a leading one
      {"/srv/videos", "/srv/videos", ""},
      {"/", "/", ""},
      {"~user", "", kOtherHome},
      {"~user/Movies", "", kOtherHome},
      {"Movies", "", kNotFull},
      {"./x", "", kNotFull},
      {"../x", "", kNotFull},
      {" /x", "", kNotFull},
      {"", "", "no save folder is set"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    const SaveFolder folder = save_folder_path(row.typed);
    EXPECT_EQ(folder.path, row.path);
    EXPECT_EQ(folder.refused, row.refused);
  }
}

TEST(SaveFolder, AHomeThatIsNoFullPathIsNoFolder) {
  const ScopedEnv relative_home("HOME", std::string("relative/home"));
  for (const std::string typed : {"~", "~/Movies"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(save_folder_path(typed).refused, "the home folder is not known");
    EXPECT_EQ(save_folder_path(typed).path, "");
  }
  EXPECT_EQ(save_folder_path("/abs").path, "/abs");  // needs no home
}

}  // namespace
}  // namespace zephyra::testing

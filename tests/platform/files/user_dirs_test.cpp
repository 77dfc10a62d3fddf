// Reading the videos folder out of user-dirs.dirs: the lines xdg-user-dirs writes, and the lines
// a hand or another tool leaves there, which must never yield a wrong folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files/user_dirs.h"

namespace zephyra {
namespace {

// The text and the home folder are both arguments, so no row needs a file on disk or has to set
// HOME. A value is taken whole or not at all: a backquote after /a/ yields nothing, not the part
// before it.
TEST(UserDirs, ReadsTheNamedFolderFromWellFormedLinesOnly) {
  const struct Row {
    const char* name;
    // The file's bytes once C++ has removed its own escapes. In the escapes row the file holds
    // a\"b\\c\$d after the slash, and dropping the backslash of each pair leaves a"b\c$d.
    const char* text;
    // Stands in for a leading $HOME. Its own trailing slash must not double: /home/u/ with $HOME/V
    // gives /home/u/V, yet a lone / has to stay / and not shrink to an empty path.
    const char* home;
    // nullopt means that no line for the name was usable. One bad line is not enough for that: /a
    // followed by an unquoted /b still gives /a.
    std::optional<std::string> expected;
  } rows[] = {
      {"home relative", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", "/home/u", "/home/u/Videos"},
      {"absolute", "XDG_VIDEOS_DIR=\"/data/films\"", "/home/u", "/data/films"},
      {"the home folder itself", "XDG_VIDEOS_DIR=\"$HOME\"", "/home/u", "/home/u"},
      {"home with a slash", "XDG_VIDEOS_DIR=\"$HOME/V\"", "/home/u/", "/home/u/V"},
      {"home is the root", "XDG_VIDEOS_DIR=\"$HOME/V\"", "/", "/V"},
      {"home is the root, alone", "XDG_VIDEOS_DIR=\"$HOME\"", "/", "/"},
      {"CRLF lines", "XDG_MUSIC_DIR=\"$HOME/M\"\r\nXDG_VIDEOS_DIR=\"$HOME/V\"\r\n", "/h", "/h/V"},
      {"blanks around", "  \tXDG_VIDEOS_DIR=\"$HOME/V\"  \n", "/h", "/h/V"},
      {"spaces inside", "XDG_VIDEOS_DIR=\"$HOME/My Videos\"", "/h", "/h/My Videos"},
      {"escapes", "XDG_VIDEOS_DIR=\"$HOME/a\\\"b\\\\c\\$d\"", "/h", "/h/a\"b\\c$d"},
      {"UTF-8", "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"", "/h", "/h/Vid\xc3\xa9os"},
      {"the last line wins", "XDG_VIDEOS_DIR=\"/a\"\nXDG_VIDEOS_DIR=\"/b\"\n", "/h", "/b"},
      {"a malformed later line leaves the earlier", "XDG_VIDEOS_DIR=\"/a\"\nXDG_VIDEOS_DIR=/b\n", "/h", "/a"},
      {"comment", "# XDG_VIDEOS_DIR=\"/commented\"\n", "/h", std::nullopt},
      {"no line for it", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/h", std::nullopt},
      {"empty", "", "/h", std::nullopt},
      {"a longer name", "XDG_VIDEOS_DIR2=\"/x\"", "/h", std::nullopt},
      {"a shorter name", "XDG_VIDEOS_DI=\"/x\"", "/h", std::nullopt},
      {"blank before =", "XDG_VIDEOS_DIR =\"/x\"", "/h", std::nullopt},
      {"unquoted", "XDG_VIDEOS_DIR=$HOME/Videos", "/h", std::nullopt},
      {"single quotes", "XDG_VIDEOS_DIR='$HOME/Videos'", "/h", std::nullopt},
      {"relative", "XDG_VIDEOS_DIR=\"Videos\"", "/h", std::nullopt},
      {"another variable", "XDG_VIDEOS_DIR=\"$XDG_DATA_HOME/v\"", "/h", std::nullopt},
      {"braced HOME", "XDG_VIDEOS_DIR=\"${HOME}/v\"", "/h", std::nullopt},
      {"HOME as a prefix of a word", "XDG_VIDEOS_DIR=\"$HOMEDIR/v\"", "/h", std::nullopt},
      {"a variable later on", "XDG_VIDEOS_DIR=\"$HOME/$USER\"", "/h", std::nullopt},
      {"a command", "XDG_VIDEOS_DIR=\"/a/`id`\"", "/h", std::nullopt},
      {"text after the quote", "XDG_VIDEOS_DIR=\"/a\"; rm -rf /", "/h", std::nullopt},
      {"a quote inside", "XDG_VIDEOS_DIR=\"/a\"b\"", "/h", std::nullopt},
      {"an escape at the end", "XDG_VIDEOS_DIR=\"/a\\\"", "/h", std::nullopt},
      {"one quote", "XDG_VIDEOS_DIR=\"", "/h", std::nullopt},
      {"no value", "XDG_VIDEOS_DIR=", "/h", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The name asked for is the same in every row, so XDG_VIDEOS_DIR2 and XDG_VIDEOS_DI catch a
    // match on a mere prefix in either direction. An empty string would not pass for nullopt here.
    EXPECT_EQ(user_dir_in(row.text, "XDG_VIDEOS_DIR", row.home), row.expected);
  }
}

}  // namespace
}  // namespace zephyra

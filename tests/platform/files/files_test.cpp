// The whole-file operations the self-update, the resolver and the table rely on: a rename that
// never replaces, a second name, the status of a path, one folder level. Real files in a temporary
// folder; each row says what must hold afterwards, on both names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/files/files.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(Files, NamingCallsKeepWhatHoldsTheName) {
  struct Row {
    const char* name;
    bool target_exists;  // "to" holds "old bytes" before the call
    std::function<bool(const std::string&, const std::string&, int*)> call;
    bool ok;
    int error;
    const char* from_after;  // nullptr: no file at "from"
    const char* to_after;
  } rows[] = {
      {"rename_no_replace to a free name", false, [](auto& f, auto& t, int* e) { return files::rename_no_replace(f, t, e); },
       true, 0, nullptr, "new bytes"},
      {"rename_no_replace to a taken name", true, [](auto& f, auto& t, int* e) { return files::rename_no_replace(f, t, e); },
       false, EEXIST, "new bytes", "old bytes"},
      {"rename to a free name", false, [](auto& f, auto& t, int* e) { return files::rename(f, t, e); },
       true, 0, nullptr, "new bytes"},
      {"rename to a taken name replaces it", true, [](auto& f, auto& t, int* e) { return files::rename(f, t, e); },
       true, 0, nullptr, "new bytes"},
      {"link to a free name", false, [](auto& f, auto& t, int* e) { return files::link(f, t, e); },
       true, 0, "new bytes", "new bytes"},
      {"link to a taken name", true, [](auto& f, auto& t, int* e) { return files::link(f, t, e); },
       false, EEXIST, "new bytes", "old bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    const std::string from = folder.file("from");
    const std::string to = folder.file("to");
    write_file(from, "new bytes");
    if (row.target_exists) write_file(to, "old bytes");
    int error = -1;
    EXPECT_EQ(row.call(from, to, &error), row.ok);
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(files::exists(from), row.from_after != nullptr);
    if (row.from_after != nullptr) {
      EXPECT_EQ(read_file(from), row.from_after);
    }
    EXPECT_EQ(read_file(to), row.to_after);
  }
}

TEST(Files, NoReplaceRenameAndLinkRefuseADanglingLink) {
  // A symbolic link to nothing holds the name: replacing it would lose it, and a file created
  // through it would land wherever it points.
  TempDir folder;
  const std::string from = folder.file("from");
  const std::string to = folder.file("to");
  write_file(from, "new bytes");
  ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), to.c_str()), 0);
  EXPECT_TRUE(files::is_name_taken(to));
  EXPECT_FALSE(files::exists(to));
  int error = 0;
  EXPECT_FALSE(files::rename_no_replace(from, to, &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_FALSE(files::link(from, to, &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_FALSE(files::exists(folder.file("nowhere")));
  EXPECT_EQ(read_file(from), "new bytes");
}

TEST(Files, StatusAndMode) {
  TempDir folder;
  const std::string file = folder.file("program");
  write_file(file, "12345");
  ASSERT_TRUE(files::set_mode(file, 0751));
  auto status = files::status(file);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->size, 5);
  EXPECT_EQ(status->mode, 0751u);
  EXPECT_FALSE(status->is_directory);
  status = files::status(folder.path());
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->is_directory);

  int error = 0;
  EXPECT_FALSE(files::status(folder.file("missing"), &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(files::set_mode(folder.file("missing"), 0644, &error));
  EXPECT_EQ(error, ENOENT);
}

// A folder to make, and how the call must end.
struct FolderRow {
  const char* name;
  std::string path;
  bool ok;
  int error;
};

TEST(Files, CreateDirectoryMakesOneLevel) {
  TempDir folder;
  const FolderRow rows[] = {
      {"a new folder", folder.file("new"), true, 0},
      {"the same again", folder.file("new"), false, EEXIST},
      {"a file's name", folder.file("file"), false, EEXIST},
      {"under a missing folder", folder.file("missing/new"), false, ENOENT},
  };
  write_file(folder.file("file"), "x");
  for (const FolderRow& row : rows) {
    SCOPED_TRACE(row.name);
    int error = -1;
    EXPECT_EQ(files::create_directory(row.path, 0700, &error), row.ok);
    EXPECT_EQ(error, row.error);
  }
  EXPECT_EQ(files::status(folder.file("new"))->mode, 0700u);
  EXPECT_FALSE(files::exists(folder.file("missing")));
}

TEST(Files, CreateDirectoriesMakesEveryMissingLevel) {
  TempDir folder;
  write_file(folder.file("file"), "x");
  const FolderRow rows[] = {
      {"two missing levels", folder.file("a/b"), true, 0},
      {"a trailing slash and a doubled one", folder.file("c//d/"), true, 0},
      {"a folder there already", folder.file("a"), true, 0},
      {"under a file", folder.file("file/sub"), false, ENOTDIR},
      {"a file's own name", folder.file("file"), false, EEXIST},
      {"the empty path", "", false, EINVAL},
  };
  for (const FolderRow& row : rows) {
    SCOPED_TRACE(row.name);
    int error = -1;
    EXPECT_EQ(files::create_directories(row.path, 0700, &error), row.ok);
    EXPECT_EQ(error, row.error);
    if (row.ok) {
      EXPECT_TRUE(files::is_directory(row.path));
    }
  }
  EXPECT_EQ(files::status(folder.file("a"))->mode, 0700u);
  EXPECT_TRUE(files::is_directory(folder.file("c/d")));
}

TEST(Files, ResolvedFollowsLinksAndKeepsTheMissingRest) {
  TempDir folder;
  const std::string real = folder.file("real");
  ASSERT_TRUE(files::create_directory(real));
  ASSERT_EQ(::symlink(real.c_str(), folder.file("alias").c_str()), 0);
  const std::string base = files::resolved(folder.path());
  struct Row {
    std::string path;
    std::string expected;
  } rows[] = {
      {folder.file("alias"), base + "/real"},
      {folder.file("alias/./x/../missing/y"), base + "/real/missing/y"},
      {folder.file("gone/deeper"), base + "/gone/deeper"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(files::resolved(row.path), row.expected);
  }
}

TEST(Files, AppendingKeepsTheBytesAndTheOwnerOnly) {
  TempDir folder;
  const std::string path = folder.file("log");
  {
    auto file = files::OutputFile::open_appending(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write_all("one\n", 4));
  }
  EXPECT_EQ(files::status(path)->mode, 0600u);
  auto again = files::OutputFile::open_appending(path);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->write_all("two\n", 4));
  EXPECT_EQ(read_file(path), "one\ntwo\n");
}

}  // namespace
}  // namespace zephyra

namespace zephyra {
namespace {

// A side file's bytes joined onto a file: at the file's write position, from any offset, across
// file systems too (where the kernel's copy is refused and the plain one takes over).
TEST(Files, AppendFromCopiesTheRangeAtTheWritePosition) {
  struct Row {
    const char* name;
    bool other_file_system;
    int64_t offset;
    int64_t length;
    bool ok;
  };
  const Row rows[] = {
      {"a whole side file", false, 0, 300000, true},
      {"the middle of one", false, 1000, 200000, true},
      {"nothing", false, 5, 0, true},
      {"more than it holds", false, 299000, 5000, false},
      {"from another file system", true, 4096, 250000, true},
  };
  std::string source(300000, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string shm_folder = "/dev/shm/zephyra-files-test-" + std::to_string(::getpid());
    const bool shm = row.other_file_system && files::create_directory(shm_folder, 0700);
    if (row.other_file_system && !shm) GTEST_SKIP() << "no /dev/shm";
    const std::string from_path = shm ? shm_folder + "/part" : dir.file("part");
    write_file(from_path, source);
    write_file(dir.file("out"), "prefix");
    auto from = files::OutputFile::open_read_write(from_path);
    auto out = files::OutputFile::open_read_write(dir.file("out"));
    ASSERT_TRUE(from && out);
    ASSERT_TRUE(out->seek(6));
    EXPECT_EQ(out->append_from(*from, row.offset, row.length), row.ok);
    if (row.ok) {
      EXPECT_TRUE(read_file(dir.file("out")) == "prefix" + source.substr(static_cast<std::size_t>(row.offset),
                                                                       static_cast<std::size_t>(row.length)));
      // The write position follows the bytes: the next write lands after them.
      ASSERT_TRUE(out->write_all("!", 1));
      EXPECT_EQ(out->size(), 6 + row.length + 1);
    }
    from.reset();
    if (shm) {
      files::remove(from_path);
      ::rmdir(shm_folder.c_str());
    }
  }
}

}  // namespace
}  // namespace zephyra

namespace zephyra {
namespace {

// What a name swapped under the program may hold: every way of opening a file to write it
// refuses, at once (a FIFO with no reader never holds the open), and leaves what is there as it
// was. Only a side file (open_read_write) refuses a second name of a file elsewhere.
TEST(Files, NoWriteGoesThroughWhatHoldsTheName) {
  enum class Holder { link, fifo, other_user, second_name };
  struct Opener {
    const char* name;
    std::function<bool(const std::string&, int&)> open;  // true when a file came back
    bool refuses_second_name;
  };
  const Opener openers[] = {
      {"create", [](const std::string& p, int& e) { auto f = files::OutputFile::create(p); e = errno; return f != nullptr; }, false},
      {"open_appending", [](const std::string& p, int& e) { auto f = files::OutputFile::open_appending(p); e = errno; return f != nullptr; }, false},
      {"open_locked", [](const std::string& p, int& e) { return files::OutputFile::open_locked(p, e) != nullptr; }, false},
      {"open_read_write", [](const std::string& p, int& e) { auto f = files::OutputFile::open_read_write(p); e = errno; return f != nullptr; }, true},
  };
  struct Row {
    const char* name;
    Holder holder;
    int error;
  } rows[] = {
      {"a link to a file elsewhere", Holder::link, ELOOP},
      {"a FIFO", Holder::fifo, EINVAL},
      {"another user's file", Holder::other_user, EPERM},
      {"a second name of a file elsewhere", Holder::second_name, EMLINK},
  };
  for (const Row& row : rows) {
    for (const Opener& opener : openers) {
      SCOPED_TRACE(std::string(row.name) + ", " + opener.name);
      if (row.holder == Holder::other_user && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
      TempDir folder, elsewhere;
      const std::string name = folder.file("clip.mp4");
      const std::string target = elsewhere.file("kept");
      write_file(target, "kept bytes");
      switch (row.holder) {
        case Holder::link: ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0); break;
        case Holder::fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
        case Holder::other_user:
          write_file(name, "kept bytes");
          ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
          break;
        case Holder::second_name: ASSERT_EQ(::link(target.c_str(), name.c_str()), 0); break;
      }
      int error = 0;
      const bool refused = row.holder != Holder::second_name || opener.refuses_second_name;
      EXPECT_EQ(opener.open(name, error), !refused);
      if (!refused) continue;  // a plain output file's second name is the user's to make
      EXPECT_EQ(error, row.error);
      EXPECT_EQ(read_file(target), "kept bytes");
      if (row.holder == Holder::other_user) EXPECT_EQ(read_file(name), "kept bytes");
    }
  }
}

}  // namespace
}  // namespace zephyra

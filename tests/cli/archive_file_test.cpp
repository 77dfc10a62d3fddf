// The archive file of --archive: which lines name a video of our site, what an append adds to
// files of every shape, and the history's options.
#include "cli/archive_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_options.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::cli {
namespace {

// Each row gives one line to archive_line_id and compares the whole optional, so a refused line
// has to come back as nullopt, not as an empty id. Case is forgiven in the key alone: "Generic"
// passes, but an id with capital hex digits doesn't. Under "generic" only a "u" and 16 lowercase
// hex digits count, so the row with 15 digits names nothing.
TEST(ArchiveFile, OnlyLinesOfOurSiteNameAVideo) {
  const struct {
    const char* line;
    std::optional<std::string> id;
  } rows[] = {
      {"youtube Abc123_-xyz", "Abc123_-xyz"},
      {"youtube Abc123_-xyz\r", "Abc123_-xyz"},
      {"  YouTube   Abc123_-xyz  ", "Abc123_-xyz"},  // spacing and case of the key forgiven
      {"vimeo 12345", std::nullopt},
      // Another site's video, known by the id made from its address.
      {"generic u0123456789abcdef", "u0123456789abcdef"},
      {"Generic u0123456789abcdef", "u0123456789abcdef"},
      {"generic clip-of-another-program", std::nullopt},
      {"generic u0123456789ABCDEF", std::nullopt},
      {"generic u0123456789abcde", std::nullopt},
      {"youtubex Abc", std::nullopt},
      {"youtube", std::nullopt},
      {"youtube ", std::nullopt},
      {"youtube two ids", std::nullopt},
      {"# youtube Abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(archive_line_id(row.line), row.id);
  }
}

// Each row runs the whole path: lay the file down, read it, append one id, then compare the file
// byte for byte and read it again.
TEST(ArchiveFile, AppendingKeepsEveryByteBeforeIt) {
  const struct {
    const char* name;
    // Not the same as "": with nullopt no file is written, so read has to accept an absent path
    // and append has to create the file.
    std::optional<std::string> before;  // nullopt: no file yet
    std::string after;
  } rows[] = {
      {"missing file", std::nullopt, "youtube New1\n"},
      {"empty file", "", "youtube New1\n"},
      {"ended line", "vimeo 1\n", "vimeo 1\nyoutube New1\n"},
      {"unended line", "vimeo 1\r\nodd line", "vimeo 1\r\nodd line\nyoutube New1\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A folder of its own for each row keeps the missing file missing wherever its row stands in
    // the table.
    testing::TempDir dir;
    const std::string path = dir.file("archive.txt");
    if (row.before) testing::write_file(path, *row.before);
    std::string why;
    auto archive = ArchiveFile::read(path, &why);
    ASSERT_TRUE(archive.has_value()) << why;
    // Checked first, so that the later true can only come from the append.
    EXPECT_FALSE(archive->contains("New1"));
    ASSERT_TRUE(archive->append("New1", &why)) << why;
    EXPECT_TRUE(archive->contains("New1"));
    // For "vimeo 1\r\nodd line" the append first ends the open line with "\n"; otherwise the new
    // entry would run into "odd line" and be lost. The "\r\n" already there stays as it is.
    EXPECT_EQ(testing::read_file(path), row.after);
    // A second object knows only what is on disk, so this shows the written line is one the reader
    // accepts.
    EXPECT_TRUE(ArchiveFile::read(path, &why)->contains("New1")) << "read back";
  }
}

// append is given only the id and picks the key from its shape: "u" with 16 hex digits goes under
// "generic", where New1 in the test above goes under "youtube". Both kinds must be found after one
// read.
TEST(ArchiveFile, AnotherSitesVideoIsAppendedUnderTheGenericKey) {
  testing::TempDir dir;
  const std::string path = dir.file("archive.txt");
  testing::write_file(path, "youtube Abc123_-xyz\n");
  std::string why;
  auto archive = ArchiveFile::read(path, &why);
  ASSERT_TRUE(archive.has_value()) << why;
  ASSERT_TRUE(archive->append("u0123456789abcdef", &why)) << why;
  EXPECT_EQ(testing::read_file(path), "youtube Abc123_-xyz\ngeneric u0123456789abcdef\n");
  const auto again = ArchiveFile::read(path, &why);
  ASSERT_TRUE(again.has_value()) << why;
  EXPECT_TRUE(again->contains("u0123456789abcdef"));
  EXPECT_TRUE(again->contains("Abc123_-xyz"));
}

// Failures on both sides: the rows make read fail, the steps after them let read succeed and make
// append fail. The texts are compared because they are what tells the causes apart.
TEST(ArchiveFile, AFileThatCantBeReadOrWrittenSaysWhy) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Raised before the read begins, so the outcome of the "stopped" row doesn't hang on timing.
  std::atomic<bool> stopped{true};
  const struct {
    const char* name;
    std::string path;
    const std::atomic<bool>* stop;
    std::string why;
  } rows[] = {
      {"a folder", dir.path(), nullptr, dir.path() + ": can't be read: not a regular file"},
      // No writer: an open that waits for one would never return.
      {"a FIFO", fifo, nullptr, fifo + ": can't be read: not a regular file"},
      {"a device without end", "/dev/zero", nullptr, "/dev/zero: can't be read: not a regular file"},
      {"reads fail (EIO)", "/proc/self/mem", nullptr, "/proc/self/mem: can't be read: Input/output error"},
      {"stopped", dir.file("a"), &stopped, dir.file("a") + ": can't be read: reading stopped"},
  };
  // The file exists and holds a good line, so only the raised flag can make its row fail.
  testing::write_file(dir.file("a"), "youtube Abc\n");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string why;
    // /proc/self/mem passes as a regular file and fails only once bytes are read, since nothing is
    // mapped at address 0: it covers the read error, where the folder, the FIFO and /dev/zero
    // cover the check of the file's type.
    EXPECT_FALSE(ArchiveFile::read(row.path, &why, row.stop).has_value());
    EXPECT_EQ(why, row.why);
  }
  std::string why;
  auto archive = ArchiveFile::read(dir.file("no/such/folder/archive.txt"), &why);
  // A missing file is an empty archive even when its folder is missing too; the error comes out at
  // the append, which has to create the file.
  ASSERT_TRUE(archive.has_value());
  EXPECT_FALSE(archive->append("New1", &why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
  // An id whose line never reached the disk must not count as listed, or memory and file would
  // disagree.
  EXPECT_FALSE(archive->contains("New1"));

  // A FIFO put at the name of a missing archive after its read: the append neither waits for a
  // reader nor writes to it.
  archive = ArchiveFile::read(dir.file("later"), &why);
  // This read has to come before the mkfifo: read itself refuses a FIFO, and the check under test
  // is the one append makes for itself.
  ASSERT_TRUE(archive.has_value());
  ASSERT_EQ(::mkfifo(dir.file("later").c_str(), 0600), 0);
  EXPECT_FALSE(archive->append("New1", &why));
  EXPECT_EQ(why, dir.file("later") + ": not a regular file");
}

// One large file mixes line ends, repeats, an oversized line and a refused id, then single ids are
// looked up in it.
TEST(ArchiveFile, EveryIdIsFoundWhateverTheLinesAround) {
  testing::TempDir dir;
  const std::string path = dir.file("archive.txt");
  // Ids of 16 and of 17 characters must both be found whole.
  const std::string longest(16, 'L'), longer(17, 'M');
  std::string text = "youtube First_1\r\n";
  // A line of a megabyte and more, then ids again: the long line is passed over, nothing after
  // it is lost.
  text += "youtube " + std::string(1 << 20, 'x') + "\n";
  // Same_1 comes 5000 times between Id0 and Id4999, so Id5000 is the first number not listed and
  // serves for the append below.
  for (int i = 0; i < 5000; ++i) text += "youtube Same_1\nyoutube Id" + std::to_string(i) + "\n";
  // The text ends without a newline: Last_1 is found only if the reader also takes the unended
  // tail.
  text += "youtube " + longest + "\nyoutube " + longer + "\nyoutube bad/id\nyoutube Last_1";
  testing::write_file(path, text);
  std::string why;
  auto archive = ArchiveFile::read(path, &why);
  ASSERT_TRUE(archive.has_value()) << why;
  const struct {
    std::string id;
    bool listed;
  } rows[] = {
      {"First_1", true}, {"Same_1", true},   {"Id0", true},  {"Id4999", true}, {"Id5000", false},
      {longest, true},   {longer, true},     {"Last_1", true}, {"last_1", false}, {"Same_", false},
      {std::string(1 << 20, 'x'), false},
  };
  for (const auto& row : rows) {
    // Cut to 20 characters because one of the ids is a megabyte long.
    SCOPED_TRACE(row.id.substr(0, 20));
    // "last_1" and "Same_" must miss: the lookup minds case and matches whole ids, not beginnings.
    EXPECT_EQ(archive->contains(row.id), row.listed);
  }
  // Adding to a large archive must make the new id known without losing those read before.
  ASSERT_TRUE(archive->append("Id5000", &why)) << why;
  EXPECT_TRUE(archive->contains("Id5000"));
  EXPECT_TRUE(archive->contains("Id4999"));
}

TEST(CliOptions, HistoryOptionsAndTheirLimits) {
  auto parsed = parse_options({"--force", "--archive", "a.txt", "x"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  EXPECT_TRUE(parsed.options->force);
  EXPECT_EQ(parsed.options->archive, "a.txt");
  EXPECT_FALSE(parsed.options->history);

  parsed = parse_options({"--history", "--json", "fog", "horns"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  EXPECT_TRUE(parsed.options->history && parsed.options->json);
  EXPECT_EQ(parsed.options->inputs, (std::vector<std::string>{"fog", "horns"}));
  // --history alone is a full command, while --force alone, below, is refused for want of an
  // input.
  EXPECT_TRUE(parse_options({"--history"}).options.has_value()) << "no keyword: everything";

  // An "=" with nothing after it counts as a missing file name, not as an archive with an empty
  // path.
  EXPECT_EQ(parse_options({"--archive=", "x"}).error, "--archive needs a file name");
  EXPECT_EQ(parse_options({"--force=1", "x"}).error, "--force takes no value");
  EXPECT_FALSE(parse_options({"--history", "--list", "x"}).options.has_value());
  EXPECT_FALSE(parse_options({"--force"}).options.has_value()) << "still nothing to download";
  const std::string help = usage();
  for (const char* name : {"--force", "--archive FILE", "--history"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace zephyra::cli

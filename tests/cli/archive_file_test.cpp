// The archive file of --archive: which lines name a video of our site, what an append adds to
// files of every shape, and the history's options.
#include "cli/archive_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/cli_options.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::cli {
namespace {

// The key has to be a whole word with exactly one id behind it, so "youtubex Abc" and "youtube two
// ids" both give nullopt. The "\r" row stands for a file with CRLF line ends: the carriage return
// must not become part of the id.
TEST(ArchiveFile, OnlyLinesOfOurSiteNameAVideo) {
  const struct {
    const char* line;
    std::optional<std::string> id;
  } rows[] = {
      {"youtube Abc123_-xyz", "Abc123_-xyz"},
      {"youtube Abc123_-xyz\r", "Abc123_-xyz"},
      {"  YouTube   Abc123_-xyz  ", "Abc123_-xyz"},  // spacing and case of the key forgiven
      {"vimeo 12345", std::nullopt},
      {"youtubex Abc", std::nullopt},
      {"youtube", std::nullopt},
      {"youtube ", std::nullopt},
      {"youtube two ids", std::nullopt},
      {"# youtube Abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    // Every row fails at the same EXPECT line, so the trace is what tells which one broke.
    SCOPED_TRACE(row.line);
    EXPECT_EQ(archive_line_id(row.line), row.id);
  }
}

TEST(ArchiveFile, AppendingKeepsEveryByteBeforeIt) {
  const struct {
    const char* name;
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
    // Each row gets a folder of its own, so the "missing file" row starts without a file and no
    // row appends to another's.
    testing::TempDir dir;
    const std::string path = dir.file("archive.txt");
    // Skipped for nullopt only: the "empty file" row still creates a file of zero bytes, a
    // different start from no file at all.
    if (row.before) testing::write_file(path, *row.before);
    std::string why;
    // A missing file reads as an empty archive, not as an error; the ASSERT guards the
    // dereferences below it.
    auto archive = ArchiveFile::read(path, &why);
    ASSERT_TRUE(archive.has_value()) << why;
    EXPECT_FALSE(archive->contains("New1"));
    ASSERT_TRUE(archive->append("New1", &why)) << why;
    EXPECT_TRUE(archive->contains("New1"));
    // An unended last line is closed first: "odd line" becomes "odd line\nyoutube New1\n". Without
    // that newline the two would run together as "odd lineyoutube New1" and the id would be lost
    // to the next read.
    EXPECT_EQ(testing::read_file(path), row.after);
    EXPECT_TRUE(ArchiveFile::read(path, &why)->contains("New1")) << "read back";
  }
}

TEST(ArchiveFile, AFileThatCantBeReadOrWrittenSaysWhy) {
  testing::TempDir dir;
  std::string why;
  // The path exists but is a folder, which makes the read fail where an absent file would not.
  EXPECT_FALSE(ArchiveFile::read(dir.path(), &why).has_value());
  EXPECT_NE(why.find("can't be read"), std::string::npos) << why;
  // With its folders missing too, the path still counts as a file not there yet, so the trouble
  // shows only at the append.
  auto archive = ArchiveFile::read(dir.file("no/such/folder/archive.txt"), &why);
  ASSERT_TRUE(archive.has_value());
  EXPECT_FALSE(archive->append("New1", &why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
  // An id that never reached the disk must not be remembered either, or the object and its file
  // would disagree.
  EXPECT_FALSE(archive->contains("New1"));
}

TEST(CliOptions, HistoryOptionsAndTheirLimits) {
  auto parsed = parse_options({"--force", "--archive", "a.txt", "x"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  EXPECT_TRUE(parsed.options->force);
  EXPECT_EQ(parsed.options->archive, "a.txt");
  EXPECT_FALSE(parsed.options->history);

  parsed = parse_options({"--history", "--json", "fog", "horns"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  // With --history the plain words are keywords, which is why they arrive in inputs and may be
  // left out altogether.
  EXPECT_TRUE(parsed.options->history && parsed.options->json);
  EXPECT_EQ(parsed.options->inputs, (std::vector<std::string>{"fog", "horns"}));
  EXPECT_TRUE(parse_options({"--history"}).options.has_value()) << "no keyword: everything";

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

// Files a person names: only regular files are opened, so a FIFO or a device never blocks or
// runs for ever; their lines come one at a time in bounded memory, a stop ends the reading, and
// a failing read is an outcome, never an exception.
#include "platform/files/line_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::files {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr std::size_t kChunk = 64 * 1024;  // the reader's chunk, for breaks that straddle two

struct Read {
  std::vector<std::string> lines;
  std::vector<bool> cut;
  LineReader::End end = LineReader::End::reading;
  int error = 0;
};

Read read_lines(const std::string& path, std::size_t max_line, const std::atomic<bool>* stop = nullptr) {
  int error = 0;
  std::string why;
  auto file = RegularFile::open(path, error, why);
  EXPECT_NE(file, nullptr) << why;
  Read read;
  if (!file) return read;
  LineReader reader(std::move(file), max_line, stop);
  while (const auto line = reader.next()) {
    read.lines.emplace_back(*line);
    read.cut.push_back(reader.cut());
  }
  read.end = reader.end();
  read.error = reader.error();
  return read;
}

TEST(RegularFile, OnlyARegularFileIsOpened) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  write_file(dir.file("plain"), "text");
  const struct {
    std::string path;
    int error;
    const char* why;
  } rows[] = {
      {fifo, kNotRegularFile, "not a regular file"},  // no writer: a blocking open would wait for one
      {"/dev/zero", kNotRegularFile, "not a regular file"},
      {dir.path(), kNotRegularFile, "not a regular file"},
      {dir.file("missing"), ENOENT, "No such file or directory"},
      {std::string("plain\0x", 7), EINVAL, "not a usable file name"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    int error = 0;
    std::string why;
    EXPECT_EQ(RegularFile::open(row.path, error, why), nullptr);
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(why, row.why);
  }
  int error = -2;
  std::string why = "old";
  EXPECT_NE(RegularFile::open(dir.file("plain"), error, why), nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(why, "");
}

TEST(LineReader, LinesEndAsSplitLinesEndsThemAcrossChunks) {
  const std::string a_chunk_less_one(kChunk - 1, 'a');
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  } rows[] = {
      {"empty", "", {}},
      {"a lone break", "\n", {""}},
      {"every break", "one\ntwo\r\nthree\rfour", {"one", "two", "three", "four"}},
      {"two CRs are two breaks", "a\r\rb\r\n", {"a", "", "b"}},
      {"CR LF split by the chunk's end", a_chunk_less_one + "\r\nnext", {a_chunk_less_one, "next"}},
      {"CR at the chunk's end, CR behind it", a_chunk_less_one + "\r\rnext", {a_chunk_less_one, "", "next"}},
      {"a line over several chunks", std::string(3 * kChunk, 'b') + "\nend", {std::string(3 * kChunk, 'b'), "end"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    write_file(dir.file("lines"), row.content);
    const Read read = read_lines(dir.file("lines"), 4 * kChunk);
    EXPECT_EQ(read.end, LineReader::End::done);
    EXPECT_EQ(read.lines, row.lines);
    EXPECT_EQ(read.cut, std::vector<bool>(row.lines.size(), false));
  }
}

TEST(LineReader, ALineBeyondTheBoundIsCutAndTheNextIsWhole) {
  TempDir dir;
  // Twenty chunks of one line: the reader holds its first 100 bytes, never the rest.
  write_file(dir.file("lines"), "first\n" + std::string(20 * kChunk, 'x') + "\r\nlast");
  const Read read = read_lines(dir.file("lines"), 100);
  EXPECT_EQ(read.end, LineReader::End::done);
  EXPECT_EQ(read.lines, (std::vector<std::string>{"first", std::string(100, 'x'), "last"}));
  EXPECT_EQ(read.cut, (std::vector<bool>{false, true, false}));
}

TEST(LineReader, AStopEndsTheReadingBeforeTheNextChunk) {
  TempDir dir;
  std::string content;
  for (int i = 0; content.size() < 4 * kChunk; ++i) content += "line " + std::to_string(i) + "\n";
  write_file(dir.file("lines"), content);
  std::atomic<bool> stop{true};
  Read read = read_lines(dir.file("lines"), 100, &stop);
  EXPECT_EQ(read.end, LineReader::End::stopped);
  EXPECT_TRUE(read.lines.empty());

  // Raised after the first line: the lines of the chunk in hand at most, and no end taken for
  // the file's end.
  stop = false;
  int error = 0;
  std::string why;
  LineReader reader(RegularFile::open(dir.file("lines"), error, why), 100, &stop);
  ASSERT_EQ(reader.next(), "line 0");
  stop = true;
  std::size_t more = 0;
  while (reader.next()) ++more;
  EXPECT_EQ(reader.end(), LineReader::End::stopped);
  EXPECT_LT(more * 8, kChunk);
}

TEST(LineReader, AFailingReadIsAnEnd) {
  // A regular file whose reads fail with EIO.
  const Read read = read_lines("/proc/self/mem", 100);
  EXPECT_EQ(read.end, LineReader::End::failed);
  EXPECT_EQ(read.error, EIO);
  EXPECT_TRUE(read.lines.empty());
}

TEST(ReadAll, AFileThatFailsOrRunsPastTheBoundIsNone) {
  TempDir dir;
  write_file(dir.file("ten"), "0123456789");
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    int64_t max_size;
    std::optional<std::string> content;
  } rows[] = {
      {"within the bound", dir.file("ten"), 10, "0123456789"},
      {"past the bound", dir.file("ten"), 9, std::nullopt},
      {"reads fail (EIO)", "/proc/self/mem", kReadAllLimit, std::nullopt},
      {"a FIFO", fifo, kReadAllLimit, std::nullopt},
      {"a device without end", "/dev/zero", kReadAllLimit, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_all(row.path, row.max_size), row.content);
  }
}

}  // namespace
}  // namespace zephyra::files

// One-off page and file fetches, the size probe and the file size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "demo_site/demo_site.h"
#include "platform/program/self_path.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "talvik_proc/fetch.h"

namespace zephyra::testing {
namespace {

// Each test gets its own fixture object, and so a fresh site and an empty folder.
class Fetch : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a site that never started.
  void SetUp() override { ASSERT_TRUE(site.start()); }
  demo::DemoSite site;
  TempDir dir;
};

TEST_F(Fetch, PageArrivesByteForByteWithBackslashesTurnedIntoSlashes) {
  // The length is given because the page holds a zero byte: 6 + 1 + 4 + 1 + 7 = 19.
  const std::string page("<html>\0zero\xff</html>", 19);
  site.add_page("/a/b", page);
  const FetchedText fetched = fetch_text(site.base_url() + "\\a\\b");
  EXPECT_EQ(fetched.content, page);
  auto seen = site.requests_for("/a/b");
  // Fatal, because the lines below index the first request.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/a/b");
  EXPECT_EQ(seen[0].header("Accept-Charset"), "utf-8");
  EXPECT_EQ(seen[0].header("User-Agent"), program_file_name());
}

// The reason tells an empty page from a failure, since both have empty content. An error page
// still hands over its body along with its status, and status 0 means that no answer came.
TEST_F(Fetch, PageContentOfFailuresAndErrorPages) {
  site.add_page("/empty", "");
  site.add_page("/missing", "<html>gone</html>", 404);
  site.add_page("/broken", "<html>down</html>", 503);
  struct Row {
    std::string url;
    std::string content;
    long http_status;
    std::string reason;
  } rows[] = {
      {site.base_url() + "/empty", "", 200, ""},
      {"http://127.0.0.1:1/nothing-listens", "", 0, "the page can't be reached"},
      {site.base_url() + "/missing", "<html>gone</html>", 404, "the page answered HTTP 404"},
      {site.base_url() + "/broken", "<html>down</html>", 503, "the page answered HTTP 503"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    const FetchedText fetched = fetch_text(row.url);
    EXPECT_EQ(fetched.content, row.content);
    EXPECT_EQ(fetched.http_status, row.http_status);
    EXPECT_EQ(fetched.reason, row.reason);
  }
}

TEST_F(Fetch, LargePageIsReadWhole) {
  site.add_stream("/big", 3 * 1000 * 1000 + 17);
  const FetchedText fetched = fetch_text(site.base_url() + "/big");
  // A plain comparison under EXPECT_TRUE, since EXPECT_EQ would print both long strings on a
  // mismatch.
  EXPECT_TRUE(fetched.content == demo::stream_bytes(1, 0, 3 * 1000 * 1000 + 17));
}

// A server sending more than its caller takes fills no memory: the reading stops at the bound.
TEST_F(Fetch, APageLongerThanItsBoundIsDroppedWithWhy) {
  const std::size_t size = 3 * 1000 * 1000 + 17;
  site.add_stream("/big", size);
  const struct {
    std::size_t most;
    std::string content, reason;
  } rows[] = {
      {std::size_t{1} << 20, "", "the answer is larger than 1 MiB"},
      {1000, "", "the answer is larger than 1000 bytes"},
      {size, demo::stream_bytes(1, 0, size), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.most);
    const FetchedText fetched = fetch_text(site.base_url() + "/big", row.most);
    EXPECT_TRUE(fetched.content == row.content);
    EXPECT_EQ(fetched.reason, row.reason);
  }
}

// The return value tells whether the file could be written, not whether anything arrived: an
// unreachable address still gives true.
TEST_F(Fetch, FileIsWrittenOrLeftEmptyOrReported) {
  site.add_stream("/f", 200000);
  Tinetfile record;
  record.url = site.base_url() + "/f";
  record.path = dir.file("new.bin");
  EXPECT_TRUE(fetch_file(record));
  EXPECT_TRUE(read_file(record.path) == demo::stream_bytes(1, 0, 200000));

  Tinetfile unreachable;
  unreachable.url = "http://127.0.0.1:1/f";
  unreachable.path = dir.file("empty.bin");
  // Old content shows that the file is emptied even though no byte comes in.
  write_file(unreachable.path, "old bytes");
  EXPECT_TRUE(fetch_file(unreachable));
  EXPECT_EQ(read_file(unreachable.path), "");

  Tinetfile no_folder;
  no_folder.url = site.base_url() + "/f";
  // The folder 'missing' does not exist and fetch_file does not make it, so this is the case that
  // reports false.
  no_folder.path = dir.file("missing/x.bin");
  EXPECT_FALSE(fetch_file(no_folder));
}

// With no path set the request still goes out and counts as a success; the body is dropped.
TEST_F(Fetch, FileWithoutPathIsRequestedAndDropped) {
  site.add_stream("/f", 1000);
  Tinetfile record;
  record.url = site.base_url() + "/f";
  EXPECT_TRUE(fetch_file(record));
  EXPECT_EQ(site.requests_for("/f").size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// An answer without a length, an unreachable server and a malformed address all give -1, so a
// caller can't tell them apart.
TEST_F(Fetch, ProbeGivesContentLengthOrMinusOne) {
  demo::StreamOptions chunked;
  chunked.content_length = false;
  site.add_stream("/sized", 123456789);
  site.add_stream("/chunked", 5000, chunked);
  struct Row {
    std::string url;
    int64_t size;
  } rows[] = {
      {site.base_url() + "/sized", 123456789},
      {site.base_url() + "/chunked", -1},
      {"http://127.0.0.1:1/x", -1},
      {"not an address", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(probe_size(row.url), row.size);
  }
  // The probe's User-Agent reads as empty, while fetch_text sends the program's file name.
  EXPECT_EQ(site.requests_for("/sized").at(0).header("User-Agent"), "");
}

TEST_F(Fetch, FileSizeIsTheTrueSize) {
  const std::string big = dir.file("big");
  { std::ofstream(big, std::ios::binary); }
  // Grows the file without writing its content. 5 GiB doesn't fit in 32 bits: a size cut to them
  // would come out as 1 GiB.
  std::filesystem::resize_file(big, int64_t{5} << 30);
  write_file(dir.file("small"), "12345");
  EXPECT_EQ(file_size(big), int64_t{5} << 30);
  EXPECT_EQ(file_size(dir.file("small")), 5);
  EXPECT_EQ(file_size(dir.file("absent")), -1);
  // A folder counts as no file and gives -1, just as a missing path does.
  EXPECT_EQ(file_size(dir.path()), -1);
}

}  // namespace
}  // namespace zephyra::testing

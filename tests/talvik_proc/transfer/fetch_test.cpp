// One-off page and file fetches, the size probe and the file size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "demo_site/demo_site.h"
#include "platform/self_path.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "talvik_proc/fetch.h"

namespace zephyra::testing {
namespace {

class Fetch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site.start()); }
  demo::DemoSite site;
  TempDir dir;
};

TEST_F(Fetch, PageArrivesByteForByteWithBackslashesTurnedIntoSlashes) {
  const std::string page("<html>\0zero\xff</html>", 19);
  site.add_page("/a/b", page);
  Tinetfile record;
  record.url = site.base_url() + "\\a\\b";
  record.content = "stale";
  fetch_text(record);
  EXPECT_EQ(record.url, site.base_url() + "/a/b");
  EXPECT_EQ(record.content, page);
  auto seen = site.requests_for("/a/b");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Accept-Charset"), "utf-8");
  EXPECT_EQ(seen[0].header("User-Agent"), program_file_name());
}

TEST_F(Fetch, PageContentOfFailuresAndErrorPages) {
  site.add_page("/empty", "");
  site.add_page("/missing", "<html>gone</html>", 404);
  struct Row {
    std::string url;
    std::string content;
  } rows[] = {
      {site.base_url() + "/empty", ""},
      {"http://127.0.0.1:1/nothing-listens", ""},
      {site.base_url() + "/missing", "<html>gone</html>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    Tinetfile record;
    record.url = row.url;
    fetch_text(record);
    EXPECT_EQ(record.content, row.content);
  }
}

TEST_F(Fetch, LargePageIsReadWhole) {
  site.add_stream("/big", 3 * 1000 * 1000 + 17);
  Tinetfile record;
  record.url = site.base_url() + "/big";
  fetch_text(record);
  EXPECT_TRUE(record.content == demo::stream_bytes(1, 0, 3 * 1000 * 1000 + 17));
}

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
  write_file(unreachable.path, "old bytes");
  EXPECT_TRUE(fetch_file(unreachable));
  EXPECT_EQ(read_file(unreachable.path), "");

  Tinetfile no_folder;
  no_folder.url = site.base_url() + "/f";
  no_folder.path = dir.file("missing/x.bin");
  EXPECT_FALSE(fetch_file(no_folder));
}

TEST_F(Fetch, FileWithoutPathIsRequestedAndDropped) {
  site.add_stream("/f", 1000);
  Tinetfile record;
  record.url = site.base_url() + "/f";
  EXPECT_TRUE(fetch_file(record));
  EXPECT_EQ(site.requests_for("/f").size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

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
  EXPECT_EQ(site.requests_for("/sized").at(0).header("User-Agent"), "");
}

TEST_F(Fetch, FileSizeIsTheTrueSize) {
  const std::string big = dir.file("big");
  { std::ofstream(big, std::ios::binary); }
  std::filesystem::resize_file(big, int64_t{5} << 30);
  write_file(dir.file("small"), "12345");
  EXPECT_EQ(file_size(big), int64_t{5} << 30);
  EXPECT_EQ(file_size(dir.file("small")), 5);
  EXPECT_EQ(file_size(dir.file("absent")), -1);
  EXPECT_EQ(file_size(dir.path()), -1);
}

}  // namespace
}  // namespace zephyra::testing

// The sidecar check before the page is fetched: a finished download is added as complete without
// any request, an unfinished one is fetched again, an unreadable sidecar ends the resolution.
#include <filesystem>
#include <fstream>

#include "resolve_rig.h"
#include "support/file_bytes.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

// A sidecar is named after the video id with ".info" and lies in the save folder. Its lines are
// the size, the path of the data file, the display name and the extension.
class Sidecar : public ResolveTest {
 protected:
  // A watch page with one stream for the id, so that a fetch would be seen.
  std::string serve(const std::string& id) {
    const std::string stream = stream_url("/s/" + id, 5000);
    // The "Fresh" title differs from the names written in the sidecars, so an item's name tells
    // whether it came from the page or from the sidecar.
    serve_watch(id, "Fresh " + id, {{{"url", stream}, {"type", "video/mp4"}}});
    return stream;
  }
  // The parent folders are created for rows whose data lies in a subfolder, such as old/Moved.mp4.
  // The bytes are built in memory, so this suits small sizes only.
  void write_data(const std::string& path, int64_t size) {
    fs::create_directories(fs::path(path).parent_path());
    write_file(path, std::string(static_cast<std::size_t>(size), 'v'));
  }
};

// Finished means the data file is at least as large as the recorded size: 5001 bytes satisfy 5000,
// and an empty file satisfies -1. The rows also cover the three line endings, a last line without
// one, and a size followed by other text, where "2 bytes" reads as 2.
TEST_F(Sidecar, FinishedDownloadIsAddedCompleteWithoutAnyRequest) {
  struct Row {
    std::string id;
    std::string data;       // file name under the folder, empty for none
    int64_t data_size;
    std::string sidecar;    // with "@" standing for the folder
    std::string name;
    std::string path;       // with "@"
    int64_t total;
  } rows[] = {
      {"done1", "Clip.mp4", 5000, "5000\r\n@/Clip.mp4\r\nClip.mp4\r\nmp4\r\n", "Clip.mp4", "@/Clip.mp4", 5000},
      {"done2", "Bigger.mp4", 5001, "5000\r\n@/Bigger.mp4\r\nBigger.mp4\r\nmp4\r\n", "Bigger.mp4", "@/Bigger.mp4", 5000},
      {"done3", "Lf.webm", 7, "7\n@/Lf.webm\nLf.webm\nwebm", "Lf.webm", "@/Lf.webm", 7},
      {"done4", "My.Clip.v2.flv", 3, "3\r@/My.Clip.v2.flv\rMy.Clip.v2.flv\rflv\r", "My.Clip.v2.flv", "@/My.Clip.v2.flv", 3},
      {"done5", "old/Moved.mp4", 4, "4\r\n@/old/Moved.mp4\r\nMoved.mp4\r\nmp4\r\n", "Moved.mp4", "@/old/Moved.mp4", 4},
      {"done6", "Unknown.mp4", 0, "-1\r\n@/Unknown.mp4\r\nUnknown.mp4\r\nmp4\r\n", "Unknown.mp4", "@/Unknown.mp4", -1},
      {"Done-7_x", "Id.mp4", 2, "2 bytes\r\n@/Id.mp4\r\nId.mp4\r\nmp4\r\n", "Id.mp4", "@/Id.mp4", 2},
  };
  const auto here = [&](std::string text) {
    // The search starts over after each replacement, so the folder path itself must not contain
    // "@".
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@'))
      text.replace(at, 1, dir.path());
    return text;
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    serve(row.id);
    write_data(dir.file(row.data), row.data_size);
    write_file(dir.file(row.id + ".info"), here(row.sidecar));
    // Listing fallback and saving are both switched on, so the empty request and save lists
    // checked at the end show that a finished download uses neither.
    resolve(row.id, true, true);
    ASSERT_EQ(table.download_count(), ++n);
    const auto item = last_item();
    EXPECT_EQ(item->url, "");
    EXPECT_EQ(item->id, row.id);
    EXPECT_EQ(item->name, row.name);
    EXPECT_EQ(item->path, here(row.path));
    EXPECT_EQ(item->total.load(), row.total);
    // The received count is taken from the recorded size, not from the disk: done2 has 5001 bytes
    // there and still shows 5000.
    EXPECT_EQ(item->received.load(), row.total);
    EXPECT_EQ(item->status.load(), Status::complete);
  }
  EXPECT_TRUE(site.requests().empty());
  EXPECT_TRUE(saves.empty());
}

// One missing byte is enough to fetch again, and so is an empty display name, even though the data
// of that row is complete.
TEST_F(Sidecar, UnfinishedDownloadIsFetchedAndQueuedAgain) {
  struct Row {
    std::string id;
    int64_t data_size;  // -1: no data file
    std::string name;   // display name on line 3
  } rows[] = {
      {"short", 4999, "Clip.mp4"},
      {"missing", -1, "Clip.mp4"},
      {"noname", 5000, ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const std::string stream = serve(row.id);
    const std::string data = dir.file(row.id + ".mp4");
    if (row.data_size >= 0) write_data(data, row.data_size);
    write_file(dir.file(row.id + ".info"), "5000\r\n" + data + "\r\n" + row.name + "\r\nmp4\r\n");
    resolve(row.id);
    EXPECT_EQ(site.requests_for("/watch?v=" + row.id).size(), 1u);
    ASSERT_EQ(table.download_count(), ++n);
    EXPECT_EQ(last_item()->url, stream);
    EXPECT_EQ(last_item()->name, "Fresh " + row.id + ".mp4");
    EXPECT_EQ(last_item()->status.load(), Status::queued);
  }
  // Each entry is the table's count at the moment of saving, so 1, 2, 3 shows that the item was
  // added before the list was saved.
  EXPECT_EQ(saves, (std::vector<int>{1, 2, 3}));
}

// A path that exists is not enough: a folder under the data file's name doesn't count as a
// finished download.
TEST_F(Sidecar, EmptySidecarOrFolderAsDataFileIsFetchedAgain) {
  serve("empty");
  write_file(dir.file("empty.info"), "");
  resolve("empty");
  serve("folder");
  fs::create_directory(dir.file("folder.mp4"));
  write_file(dir.file("folder.info"), "10\r\n" + dir.file("folder.mp4") + "\r\nfolder.mp4\r\nmp4\r\n");
  resolve("folder");
  ASSERT_EQ(table.download_count(), 2);
  EXPECT_EQ(table.at(0)->url, url("/s/empty"));
  EXPECT_EQ(table.at(1)->url, url("/s/folder"));
}

// The data file exists with 10 bytes, so the outcome hangs on the first line alone. A minus sign
// without digits can't be read, nor can a number beyond 64 bits: 9223372036854775808 is one more
// than the largest signed value.
TEST_F(Sidecar, UnreadableSizeEndsTheResolutionWithoutFetching) {
  write_data(dir.file("clip.mp4"), 10);
  const std::string rest = "\r\n" + dir.file("clip.mp4") + "\r\nclip.mp4\r\nmp4\r\n";
  const std::pair<std::string, std::string> rows[] = {
      {"lone", "-" + rest},
      {"onlyminus", "-"},
      {"huge", "99999999999999999999" + rest},
      {"huge2", "9223372036854775808" + rest},
  };
  int n = 0;
  for (const auto& [id, sidecar] : rows) {
    SCOPED_TRACE(id);
    serve(id);
    write_file(dir.file(id + ".info"), sidecar);
    resolve(id, true, true);
    EXPECT_EQ(table.download_count(), 0);
    EXPECT_EQ(saves.size(), static_cast<std::size_t>(++n));  // the list is saved when asked
    // The same resolution without the save flag must leave the count where it was.
    resolve(id, true, false);
    EXPECT_EQ(saves.size(), static_cast<std::size_t>(n));
  }
  // A sidecar that is a folder can't be read either.
  serve("dirinfo");
  fs::create_directory(dir.file("dirinfo.info"));
  resolve("dirinfo", true, true);
  EXPECT_EQ(table.download_count(), 0);
  // Four rows and the folder case, each saved once.
  EXPECT_EQ(saves.size(), 5u);
  EXPECT_TRUE(site.requests().empty());
  // Although the fallback was allowed, no listing was scanned and no candidates were published.
  EXPECT_FALSE(candidates.pick_pending());
}

TEST_F(Sidecar, SizesBeyond32BitsAreReadWhole) {
  // A sparse data file of 5 GiB matches its sidecar.
  const int64_t five_gib = int64_t{5} << 30;
  serve("huge");
  const std::string data = dir.file("Huge.mp4");
  { std::ofstream create(data); }
  // Resizing sets the length without writing 5 GiB of data, which write_data would have to build
  // in memory first.
  fs::resize_file(data, static_cast<std::uintmax_t>(five_gib));
  write_file(dir.file("huge.info"), std::to_string(five_gib) + "\r\n" + data + "\r\nHuge.mp4\r\nmp4\r\n");
  resolve("huge");
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->total.load(), five_gib);
  EXPECT_EQ(last_item()->status.load(), Status::complete);
  // This must be checked before the next part, which does fetch a page.
  EXPECT_TRUE(site.requests().empty());

  // 4 GiB + 1 recorded, one byte on disk: read as 32 bits the two would match.
  const std::string stream = serve("wrap");
  // The recorded size is 4294967297, whose low 32 bits are 1, the same as the length of this file.
  write_data(dir.file("Wrap.mp4"), 1);
  write_file(dir.file("wrap.info"),
             std::to_string((int64_t{4} << 30) + 1) + "\r\n" + dir.file("Wrap.mp4") + "\r\nWrap.mp4\r\nmp4\r\n");
  resolve("wrap");
  ASSERT_EQ(table.download_count(), 2);
  EXPECT_EQ(last_item()->url, stream);
  EXPECT_EQ(site.requests_for("/watch?v=wrap").size(), 1u);
}

}  // namespace
}  // namespace zephyra::testing

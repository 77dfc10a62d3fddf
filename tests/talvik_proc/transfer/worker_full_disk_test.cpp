// A disk that fills while blocks are still on their way to the file: the run ends incomplete
// with counts of only what the file holds, on a real small disk (a tmpfs only the check's child
// sees), with the real worker over the local site.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "demo_site/demo_site.h"
#include "support/plain_user.h"
#include "support/temp_dir.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/download_worker.h"

namespace zephyra::testing {
namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WorkerFullDisk, CountsOnlyWhatTheFileHolds) {
  struct Row {
    const char* name;
    int64_t disk;
    int64_t counted_least;  // blocks written whole before the disk filled
  };
  // Full within the first block, and after several blocks were queued behind the writer (its
  // thread starts a few MiB in; a block holds up to inet::kBlockBytes).
  const Row rows[] = {{"first block", 256 << 10, 0}, {"later block", (9 << 20) + (256 << 10), 7 << 20}};
  constexpr int64_t kSize = 16 << 20;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string folder = dir.file("small");
    std::filesystem::create_directory(folder);
    const std::string failed = on_small_disk(folder, row.disk, [&]() -> std::string {
      demo::DemoSite site;
      if (!site.start()) return "no site";
      site.add_stream("/v/full", kSize, {.seed = 9});
      DownloadTable table;
      if (table.add_download(site.base_url() + "/v/full", folder, "full", "mp4", "full", 0, "full.mp4") !=
          AddResult::added)
        return "not added";
      const auto item = table.at(0);
      item->status = Status::idle;
      download_worker(item, claim_run(*item), {});
      if (item->status.load() != Status::incomplete) return "not incomplete";
      const Failure why = item->failure();
      if (why.kind != FailureKind::disk_full || why.error != ENOSPC) return "not a full disk: " + item->reason();
      const std::string held = read_all(item->path);
      const int64_t in_file = item->in_file.load();
      // A write cut short leaves its first bytes, never counted; what is counted is there.
      if (in_file < row.counted_least || in_file > static_cast<int64_t>(held.size())) return "counted " + std::to_string(in_file) + " of a file of " + std::to_string(held.size());
      if (item->received.load() != in_file) return "received " + std::to_string(item->received.load()) + ", in the file " + std::to_string(in_file);
      if (held != demo::stream_bytes(9, 0, static_cast<int64_t>(held.size()))) return "the file is not the stream's start";
      return "";
    });
    if (failed.starts_with(kNoSmallDisk)) GTEST_SKIP() << failed;
    EXPECT_EQ(failed, "");
  }
}

}  // namespace
}  // namespace zephyra::testing

// A full disk is not a trouble that passes: the run that filled it is not tried again. On a real
// small disk (a tmpfs only the check's child sees), with the real worker over the local site.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "demo_site/demo_site.h"
#include "manager/retry_policy.h"
#include "support/plain_user.h"
#include "support/temp_dir.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/download_worker.h"

namespace zephyra::testing {
namespace {

constexpr int64_t kDisk = 256 << 10;
constexpr int64_t kSize = 1 << 20;

TEST(RetryFullDisk, ARunThatFilledTheDiskIsNotTriedAgain) {
  TempDir dir;
  const std::string folder = dir.file("small");
  std::filesystem::create_directory(folder);
  const std::string failed = on_small_disk(folder, kDisk, [&]() -> std::string {
    demo::DemoSite site;
    if (!site.start()) return "no site";
    site.add_stream("/v/full", kSize, {.seed = 5});
    DownloadTable table;
    if (table.add_download(site.base_url() + "/v/full", folder, "full", "mp4", "full", 0, "full.mp4") !=
        AddResult::added)
      return "not added";
    const auto item = table.at(0);
    item->status = Status::idle;
    download_worker(item, claim_run(*item), {});
    const Failure why = item->failure();
    if (why.kind != FailureKind::disk_full || why.error != ENOSPC) return "not a full disk: " + item->reason();
    if (worth_retrying(item->status.load(), why)) return "judged worth retrying";
    RetryClock::time_point now{};
    RetryPolicy policy(3, [&now] { return now; });
    if (!policy.step(table.snapshot()).empty()) return "a retry was scheduled";
    now += std::chrono::hours(1);
    policy.step(table.snapshot());
    if (item->status.load() == Status::queued) return "queued again";
    return "";
  });
  if (failed.starts_with(kNoSmallDisk)) GTEST_SKIP() << failed;
  EXPECT_EQ(failed, "");
}

}  // namespace
}  // namespace zephyra::testing

// A local site, a download folder and a table: what every worker test starts from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo_site/demo_site.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/download_worker.h"

namespace zephyra::testing {

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site.start()); }

  // Queues the stream at `route`, by default as "clip.mp4" with the video id "vid".
  std::shared_ptr<Tinetfile> queue(const std::string& route, const std::string& id = "vid",
                                   const std::string& title = "clip") {
    auto result = table.add_download(site.base_url() + route, dir.path(), title, "mp4", id, 0,
                                     title + ".mp4");  // as found through the video's sidecar
    EXPECT_EQ(result, AddResult::added);
    return table.at(table.download_count() - 1);
  }

  // One run on this thread, started the way the scheduler starts one, under `policy`.
  void run_once(const std::shared_ptr<Tinetfile>& item) {
    item->status = Status::idle;
    download_worker(item, claim_run(*item), policy);
  }

  std::string output() const { return dir.file("clip.mp4"); }
  std::string sidecar(const std::string& id = "vid") const { return dir.file(id + ".info"); }

  demo::DemoSite site;
  TempDir dir;
  RunPolicy policy;  // what the runs follow: connections as many as help, no receive limit
  DownloadTable table;
};

}  // namespace zephyra::testing

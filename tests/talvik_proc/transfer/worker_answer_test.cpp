// Servers that answer oddly can't make a run keep wrong bytes: an expired link's page, a part
// from another offset, a body past the size known, a save folder that went away, and a resume
// that costs a single request.
#include <filesystem>
#include <thread>

#include "support/plain_user.h"
#include "support/wait.h"
#include "talvik_proc/answer_check.h"
#include "talvik_proc/sidecar.h"
#include "transfer_fixture.h"

namespace zephyra::testing {
namespace {

constexpr int64_t kSize = 600000;
constexpr int64_t kCut = 240000;  // 40 %
constexpr uint32_t kSeed = 11;
const std::string kExpired =
    "<html><body>This link has expired. Please reload the video page to watch it.</body></html>";

class Answers : public TransferTest {
 protected:
  // A first run cut at 40 %: the partial file and its sidecar that the next run resumes.
  std::shared_ptr<Tinetfile> cut_first_run(DownloadTable& own, demo::StreamOptions o) {
    std::filesystem::remove(output());  // what an earlier case left
    std::filesystem::remove(sidecar());
    o.seed = kSeed;
    o.cut_after = kCut;
    site.add_stream("/v/clip", kSize, o);
    EXPECT_EQ(own.add_download(site.base_url() + "/v/clip", dir.path(), "clip", "mp4", "vid", 0, "clip.mp4"),
              AddResult::added);
    auto item = own.at(own.download_count() - 1);
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::incomplete);
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed, 0, kCut));
    return item;
  }

  void expect_partial_kept() {
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed, 0, kCut));
    const auto info = read_sidecar(sidecar());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->total, kSize);
  }

  // The stream served whole again: a later run resumes the kept part to the byte. Gives the
  // requests that run made.
  std::vector<demo::RecordedRequest> expect_later_run_resumes(const std::shared_ptr<Tinetfile>& item,
                                                              const std::string& etag) {
    site.add_stream("/v/clip", kSize, {.seed = kSeed, .etag = etag});
    site.clear_requests();
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::complete_new);
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed, 0, kSize));
    return site.requests_for("/v/clip");
  }
};

struct OddResume {
  const char* name;
  std::string etag;  // of the stream in both runs
  demo::StreamOptions second;  // how the resume is answered (seed and validators added)
  int64_t second_size = kSize;
  std::string reason;
};

// The resume after a cut at 40 % is answered with something that can't be appended: the part
// on disk is kept as it was, the item fails with the reason, and a later run resumes it.
TEST_F(Answers, AnAnswerThatIsNotTheRestOfTheStreamLeavesThePartialFileAlone) {
  const std::string another_part = "the server sent another part of the video than asked for";
  const OddResume cases[] = {
      {"expired link's page (200 text/html)", "\"v1\"", {.fault_page = kExpired}, kSize, kPageInsteadOfVideo},
      {"expired link's page, no validator", "", {.fault_page = kExpired}, kSize, kPageInsteadOfVideo},
      {"a whole answer far smaller than the stream", "", {.honour_range = false}, 112, kPageInsteadOfVideo},
      {"206 from a later offset", "\"v1\"", {.part_shift = 4096}, kSize, another_part},
      {"206 from byte 0", "\"v1\"", {.part_from_start = true}, kSize, another_part},
      {"206 from another offset, no validator", "", {.part_shift = 4096}, kSize, another_part},
  };
  for (const OddResume& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadTable own;
    auto item = cut_first_run(own, {.etag = c.etag});
    demo::StreamOptions second = c.second;
    second.seed = kSeed;
    second.etag = c.etag;
    site.add_stream("/v/clip", c.second_size, second);
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::open_failed);
    EXPECT_EQ(item->reason(), c.reason);
    EXPECT_EQ(item->received.load(), kCut);  // what is kept shows, not 0
    expect_partial_kept();
    const auto asked = expect_later_run_resumes(item, c.etag);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].header("Range"), "");
  }
}

// A first answer that is a page never makes a file: nothing is there to take for the video.
TEST_F(Answers, AFirstAnswerThatIsAPageTouchesNoFile) {
  site.add_stream("/v/clip", kSize, {.seed = kSeed, .fault_page = kExpired});
  ASSERT_EQ(table.add_download(site.base_url() + "/v/clip", dir.path(), "clip", "mp4", "vid", kSize, "clip.mp4"),
            AddResult::added);
  auto item = table.at(0);
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::open_failed);
  EXPECT_EQ(item->reason(), kPageInsteadOfVideo);
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_FALSE(std::filesystem::exists(sidecar()));
}

// A real new version (a whole answer of the stream's kind with a new validator) still starts
// the file over.
TEST_F(Answers, ANewVersionStillStartsOver) {
  auto item = cut_first_run(table, {.etag = "\"v1\""});
  site.add_stream("/v/clip", kSize + 1000, {.seed = kSeed + 1, .etag = "\"v2\""});
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_EQ(item->reason(), "resource changed: started again from byte 0");
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed + 1, 0, kSize + 1000));
}

// A body without length that goes on past the size the resolver probed never grows the file
// past it: the run fails with the reason and the file holds the stream's first bytes.
TEST_F(Answers, ABodyPastTheSizeKnownStopsAtIt) {
  const int64_t probed = 400000;
  site.add_stream("/v/clip", probed, {.seed = kSeed, .content_length = false, .extra_bytes = 3 * probed});
  ASSERT_EQ(table.add_download(site.base_url() + "/v/clip", dir.path(), "clip", "mp4", "vid", probed, "clip.mp4"),
            AddResult::added);
  auto item = table.at(0);
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::open_failed);
  EXPECT_EQ(item->reason(), "the server sent more than the 400000 bytes announced");
  EXPECT_EQ(std::filesystem::file_size(output()), static_cast<uintmax_t>(probed));
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed, 0, probed));
}

struct GoneCase {
  const char* name;
  bool replace_with_file;  // the folder moved away and a file put in its place
};

// The save folder removed or moved away while the transfer runs: the bytes are in no file the
// user will find, so the run is not complete.
TEST_F(Answers, ASaveFolderGoneDuringTheTransferIsNotComplete) {
  const GoneCase cases[] = {{"removed", false}, {"moved away, a file in its place", true}};
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.file(std::string("save-") + (c.replace_with_file ? "moved" : "removed"));
    std::filesystem::create_directory(folder);
    site.add_stream("/v/slow", kSize, {.seed = kSeed, .drip_bytes_per_second = 400000});
    DownloadTable own;
    ASSERT_EQ(own.add_download(site.base_url() + "/v/slow", folder, "clip", "mp4", "vid", kSize, "clip.mp4"),
              AddResult::added);
    auto item = own.at(0);
    ASSERT_EQ(claim_and_start(item, start_worker), StartResult::started);
    ASSERT_TRUE(eventually([&] { return item->received.load() > 0; }));
    if (c.replace_with_file) {
      std::filesystem::rename(folder, folder + ".away");
      write_file(folder, "not a folder");
    } else {
      std::filesystem::remove_all(folder);
    }
    ASSERT_TRUE(eventually([&] { return !is_active(item->status.load()); }));
    EXPECT_EQ(item->status.load(), Status::incomplete);
    EXPECT_EQ(item->reason(), "the file was removed while it downloaded");
  }
}

// A save folder that can no longer be searched (its modes taken away meanwhile): the file is
// still there, so the reason says what happened, not that it was removed.
TEST_F(Answers, ASaveFolderMadeUnsearchableSaysSo) {
  const std::string folder = dir.file("save");
  std::filesystem::create_directory(folder);
  site.stop();  // no thread of this process may hold a lock across the fork
  const std::string failed = as_plain_user(dir.path(), [&]() -> std::string {
    demo::DemoSite own_site;
    if (!own_site.start()) return "no site";
    own_site.add_stream("/v/slow", kSize, {.seed = kSeed, .drip_bytes_per_second = 400000});
    DownloadTable own;
    if (own.add_download(own_site.base_url() + "/v/slow", folder, "clip", "mp4", "vid", kSize, "clip.mp4") !=
        AddResult::added)
      return "not added";
    auto item = own.at(0);
    // The child's own owner: its run is joined before the child ends.
    OwnedThreads runs;
    const auto start = [&](const std::shared_ptr<Tinetfile>& it) { return start_worker_on(runs, it, {}, {}); };
    if (claim_and_start(item, start) != StartResult::started) return "not started";
    if (!eventually([&] { return item->received.load() > 0; })) return "no byte arrived";
    std::filesystem::permissions(folder, std::filesystem::perms::none);
    const bool ended = eventually([&] { return !is_active(item->status.load()); });
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    if (!ended) return "the run did not end";
    if (item->status.load() != Status::incomplete) return "ended " + std::to_string(static_cast<int>(item->status.load()));
    return item->reason() == "the save folder can no longer be read: no permission" ? "" : "reason: " + item->reason();
  });
  EXPECT_EQ(failed, "");
}

struct OneRequestCase {
  const char* name;
  std::string etag;
  int64_t asked_from;  // the resume's first byte: the overlap compared without a validator
};

// A resume asks once, with Range (and If-Range), and the server sends only what it lacks (and
// the overlap compared when nothing vouches for the bytes on disk).
TEST_F(Answers, AResumeCostsOneRequest) {
  const OneRequestCase cases[] = {
      {"ETag", "\"v1\"", kCut},
      {"no validator", "", kCut - 64 * 1024},
  };
  for (const OneRequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadTable own;
    auto item = cut_first_run(own, {.etag = c.etag});
    const auto asked = expect_later_run_resumes(item, c.etag);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].header("Range"), "bytes=" + std::to_string(c.asked_from) + "-");
    EXPECT_EQ(asked[0].header("If-Range"), c.etag);
    EXPECT_EQ(site.body_bytes_sent("/v/clip"), kSize - c.asked_from);
  }
}

}  // namespace
}  // namespace zephyra::testing

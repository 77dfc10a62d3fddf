// A stream of parts: HLS segments (in the clear and AES-128) and byte ranges fetched from the
// local site, several at once, joined into one file whose decoded frames are the clip's; a stop
// keeps the whole parts for the next run; a part that fails names itself in the item's reason.
#include <filesystem>
#include <map>

#include <sstream>

#include "support/file_bytes.h"
#include "support/media_maker.h"
#include "support/wait.h"
#include "talvik_proc/part_names.h"
#include "talvik_proc/parts_run.h"
#include "talvik_proc/sidecar.h"
#include "text/hex.h"
#include "transfer_fixture.h"

namespace zephyra::testing {
namespace {

const std::string kIvHex = "000102030405060708090a0b0c0d0e0f";

// The segment files of a media playlist, in order.
std::vector<std::string> segments_of(const std::string& playlist) {
  const std::string folder = playlist.substr(0, playlist.rfind('/'));
  std::vector<std::string> segments;
  std::istringstream lines(read_file(playlist));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') segments.push_back(folder + "/" + line);
  return segments;
}

std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

struct HlsClip {
  std::vector<std::string> segments;
};

// Clips are made once for every test here: ffmpeg takes a moment for each.
class PartsRun : public TransferTest {
 protected:
  static void SetUpTestSuite() {
    media_ = std::make_unique<TempDir>();
    const std::string folders[] = {"clear", "sequenced", "iv"};
    for (const std::string& folder : folders) std::filesystem::create_directory(media_->file(folder));
    const MadeMedia clip = make_clip(media_->path());
    if (!clip.ok()) return;
    const MadeMedia clear = make_hls(clip.path, media_->file("clear"));
    const MadeMedia sequenced = make_hls(clip.path, media_->file("sequenced"), {.aes128 = true});
    if (!clear.ok() || !sequenced.ok()) return;
    clear_.segments = segments_of(clear.path);
    sequenced_.segments = segments_of(sequenced.path);
    key_ = read_file(media_->file("sequenced/key.bin"));
    // The IV of a playlist's own: the clear segments encrypted by the openssl program.
    for (std::size_t i = 0; i < clear_.segments.size(); ++i) {
      const std::string out = media_->file("iv/" + std::to_string(i) + ".ts");
      const std::string command = "openssl enc -aes-128-cbc -K " + hex_of(key_) + " -iv " + kIvHex + " -in '" +
                                  clear_.segments[i] + "' -out '" + out + "'";
      if (std::system(command.c_str()) != 0) return;
      iv_.segments.push_back(out);
    }
    // What the site serves, decrypted and laid end to end: what every joined file must show.
    std::string laid;
    for (const std::string& segment : clear_.segments) laid += read_file(segment);
    write_file(media_->file("laid.ts"), laid);
  }
  static std::string laid() { return media_->file("laid.ts"); }
  static void TearDownTestSuite() { media_.reset(); }

  void SetUp() override {
    TransferTest::SetUp();
    ASSERT_GE(clear_.segments.size(), 3u) << "ffmpeg made no clip";
    ASSERT_EQ(sequenced_.segments.size(), clear_.segments.size());
    ASSERT_EQ(iv_.segments.size(), clear_.segments.size());
  }

  // The clip's segments served at "/<prefix>/<n>.ts", with `options` for the one numbered
  // `odd` (-1: none); a plan of them, each with `key_route` (empty: in the clear).
  std::shared_ptr<PartPlan> serve(const HlsClip& clip, const std::string& prefix, const std::string& key_route = "",
                                  const std::string& iv = "", int odd = -1, demo::StreamOptions options = {}) {
    auto plan = std::make_shared<PartPlan>();
    plan->tracks.emplace_back();
    plan->title = "clip";
    for (std::size_t i = 0; i < clip.segments.size(); ++i) {
      const std::string route = "/" + prefix + "/" + std::to_string(i) + ".ts";
      EXPECT_TRUE(site.add_file(route, clip.segments[i], static_cast<int>(i) == odd ? options : demo::StreamOptions{}));
      MediaPart part{.url = site.base_url() + route, .sequence = static_cast<int64_t>(i)};
      if (!key_route.empty()) part.key_url = site.base_url() + key_route;
      part.iv = iv;
      plan->tracks[0].parts.push_back(part);
    }
    return plan;
  }

  std::shared_ptr<Tinetfile> queue_plan(std::shared_ptr<PartPlan> plan, const std::string& name = "clip") {
    auto item = queue("/" + name + ".m3u8", name, name);
    item->plan = std::move(plan);
    return item;
  }

  // Names beside the output that are no file of the user's: parts, partial parts, tracks.
  std::vector<std::string> part_files() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename().string().find(".part") != std::string::npos ||
          entry.path().filename().string().ends_with(".track"))
        found.push_back(entry.path().filename().string());
    return found;
  }

  static void expect_same_frames(const std::string& output, const std::string& source) {
    const FrameHashes video = framemd5(source, 'v');
    ASSERT_FALSE(video.lines.empty()) << video.error;
    EXPECT_EQ(framemd5(output, 'v').contents(), video.contents());
    const FrameHashes audio = framemd5(source, 'a');
    ASSERT_FALSE(audio.lines.empty()) << audio.error;
    EXPECT_EQ(framemd5(output, 'a').contents(), audio.contents());
  }

  static std::unique_ptr<TempDir> media_;
  static HlsClip clear_, sequenced_, iv_;
  static std::string key_;
};

std::unique_ptr<TempDir> PartsRun::media_;
HlsClip PartsRun::clear_, PartsRun::sequenced_, PartsRun::iv_;
std::string PartsRun::key_;

TEST_F(PartsRun, SegmentsInTheClearAndEncryptedAreJoinedFrameForFrame) {
  site.add_page("/key", key_, 200, "application/octet-stream");
  struct Case {
    const char* name;
    const HlsClip* clip;
    std::string key_route;
    std::string iv;
  } cases[] = {
      {"in the clear", &clear_, "", ""},
      {"AES-128, the IV its sequence number", &sequenced_, "/key", ""},
      {"AES-128, the IV the playlist's", &iv_, "/key", from_hex(kIvHex).value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("c") + std::to_string(&c - cases);
    site.clear_requests();
    auto item = queue_plan(serve(*c.clip, name, c.key_route, c.iv), name);
    run_once(item);
    ASSERT_EQ(item->status.load(), Status::complete_new) << item->reason();
    const std::string output = dir.file(name + ".mp4");
    expect_same_frames(output, laid());
    EXPECT_EQ(item->total.load(), files::size_of(output));
    EXPECT_EQ(item->received.load(), item->total.load());
    EXPECT_EQ(item->parts_done.load(), static_cast<int64_t>(c.clip->segments.size()));
    EXPECT_EQ(item->parts_total.load(), item->parts_done.load());
    // Fetched once for every part it opens.
    if (!c.key_route.empty()) {
      EXPECT_EQ(site.requests_for(c.key_route).size(), 1u);
    }
    EXPECT_EQ(part_files(), std::vector<std::string>{});
    const auto sidecar = read_sidecar(dir.file(name + ".info"));
    ASSERT_TRUE(sidecar);
    EXPECT_TRUE(sidecar->parts.empty());
    EXPECT_EQ(sidecar->total, item->total.load());
  }
}

// Ranges of one file, several at once: each answer exactly the range asked for.
TEST_F(PartsRun, ByteRangesOfOneFileAreFetchedAtOnceAndJoined) {
  const std::string whole = read_file(laid());
  // Each answer trickles, so the parts' answers overlap.
  ASSERT_TRUE(site.add_file("/whole.ts", laid(), {.drip_bytes_per_second = 400 << 10}));
  auto plan = std::make_shared<PartPlan>();
  plan->tracks.emplace_back();
  const int64_t step = static_cast<int64_t>(whole.size()) / 7 + 1;
  for (int64_t at = 0; at < static_cast<int64_t>(whole.size()); at += step)
    plan->tracks[0].parts.push_back({.url = site.base_url() + "/whole.ts", .offset = at,
                                     .length = std::min<int64_t>(step, static_cast<int64_t>(whole.size()) - at)});
  policy.segments.connections = 4;
  auto item = queue_plan(plan);
  run_once(item);
  ASSERT_EQ(item->status.load(), Status::complete_new) << item->reason();
  expect_same_frames(output(), laid());
  EXPECT_GT(site.most_answers_at_once("/whole.ts"), 1);
  EXPECT_LE(site.most_answers_at_once("/whole.ts"), 4);
  const auto asked = site.requests_for("/whole.ts");
  EXPECT_EQ(asked.size(), plan->tracks[0].parts.size());
  for (const auto& request : asked) EXPECT_FALSE(request.header("Range").empty());
}

// A stop after two parts, then a new run: only the parts not whole on disk are asked for.
TEST_F(PartsRun, AStoppedRunKeepsItsWholePartsAndTheNextFetchesOnlyTheRest) {
  auto plan = serve(clear_, "s");
  const std::size_t count = clear_.segments.size();
  // The parts after the first two answer late, so the stop finds them in flight.
  for (std::size_t i = 2; i < count; ++i) site.set_delay_for("/s/" + std::to_string(i) + ".ts", 5000);
  policy.segments.connections = 1;
  auto item = queue_plan(plan);
  std::atomic<bool> ended{false};
  item->status = Status::idle;  // as the scheduler starts a run
  ASSERT_TRUE(start_worker_then(item, policy, [&] { ended = true; }));
  ASSERT_TRUE(eventually([&] { return item->parts_done.load() == 2; }));
  stop_transfer(*item);
  settle_stop(*item);
  ASSERT_TRUE(eventually([&] { return ended.load(); }));
  EXPECT_TRUE(is_paused(*item));
  EXPECT_FALSE(files::exists(output()));
  const auto stored = read_sidecar(sidecar("clip"));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->parts.size(), 2u);
  EXPECT_EQ(stored->parts[0].index, 0);
  EXPECT_EQ(stored->parts[1].index, 1);

  // The second part's file no longer holds what the sidecar says: it is fetched again too.
  std::filesystem::resize_file(part_file_path(output(), 0, 1), 100);
  for (std::size_t i = 2; i < count; ++i) site.set_delay_for("/s/" + std::to_string(i) + ".ts", 0);
  site.clear_requests();
  run_once(item);
  ASSERT_EQ(item->status.load(), Status::complete_new) << item->reason();
  expect_same_frames(output(), laid());
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(site.requests_for("/s/" + std::to_string(i) + ".ts").size(), i == 0 ? 0u : 1u);
  }
  EXPECT_EQ(part_files(), std::vector<std::string>{});
}

// A delete while the parts come in takes the parts, the partial ones and the sidecar with it.
TEST_F(PartsRun, ADeleteWhileReceivingRemovesEveryPart) {
  auto plan = serve(clear_, "x");
  for (std::size_t i = 2; i < clear_.segments.size(); ++i) site.set_delay_for("/x/" + std::to_string(i) + ".ts", 5000);
  policy.segments.connections = 2;
  auto item = queue_plan(plan);
  std::atomic<bool> ended{false};
  item->status = Status::idle;  // as the scheduler starts a run
  ASSERT_TRUE(start_worker_then(item, policy, [&] { ended = true; }));
  ASSERT_TRUE(eventually([&] { return item->parts_done.load() == 2; }));
  ASSERT_TRUE(request_delete(*item));
  ASSERT_TRUE(eventually([&] { return ended.load(); }));
  EXPECT_EQ(item->status.load(), Status::idle);
  EXPECT_EQ(part_files(), std::vector<std::string>{});
  EXPECT_FALSE(files::exists(sidecar("clip")));
  EXPECT_FALSE(files::exists(output()));
}

TEST_F(PartsRun, APartCutOnceIsRetriedAndTheClipCompletes) {
  auto item = queue_plan(serve(clear_, "r", "", "", 1, {.cut_after = 500, .faulty_answers = 1}));
  run_once(item);
  ASSERT_EQ(item->status.load(), Status::complete_new) << item->reason();
  EXPECT_EQ(site.requests_for("/r/1.ts").size(), 2u);
  expect_same_frames(output(), laid());
}

// The item fails with the part's number and its cause, with no file where the output goes.
TEST_F(PartsRun, APartThatFailsForGoodNamesItself) {
  const std::string parts = std::to_string(clear_.segments.size());
  const std::string size1 = std::to_string(files::size_of(clear_.segments[1]));
  site.add_page("/key", key_, 200, "application/octet-stream");
  site.add_page("/wrong-key", "fedcba9876543210", 200, "application/octet-stream");
  site.add_page("/long-key", key_ + "x", 200, "application/octet-stream");
  struct Case {
    const char* name;
    const HlsClip* clip;
    std::string key_route;
    demo::StreamOptions odd;  // the second segment's answers
    bool missing;             // the second segment is not on the site
    Status status;
    std::string reason;  // empty: only the kind is known
    FailureKind kind;
    std::size_t asked;  // times the second segment was asked for
  } cases[] = {
      {"not found", &clear_, "", {}, true, Status::open_failed, "segment 2 of " + parts + ": HTTP 404",
       FailureKind::http_status, 3},
      {"a page instead", &clear_, "", {.fault_page = "<html>gone</html>"}, false, Status::open_failed,
       "segment 2 of " + parts + ": the server sent a page instead of the video", FailureKind::page_not_video, 3},
      {"cut every time", &clear_, "", {.cut_after = 1000}, false, Status::incomplete,
       "segment 2 of " + parts + ": connection cut at 1000 of " + size1 + " bytes", FailureKind::cut_short, 3},
      {"a key that does not decrypt", &sequenced_, "/wrong-key", {}, false, Status::open_failed, "",
       FailureKind::key_mismatch, 0},
      {"a key of 17 bytes", &sequenced_, "/long-key", {}, false, Status::open_failed,
       "segment 1 of " + parts + ": the key can't be fetched: 17 bytes, not 16", FailureKind::key_unavailable, 0},
      {"a key not found", &sequenced_, "/no-key", {}, false, Status::open_failed,
       "segment 1 of " + parts + ": the key can't be fetched: HTTP 404", FailureKind::key_unavailable, 0},
  };
  policy.segments.connections = 1;  // the parts in order: the first to fail is known
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("f") + std::to_string(&c - cases);
    site.clear_requests();
    auto plan = serve(*c.clip, name, c.key_route, "", c.missing ? -1 : 1, c.odd);
    if (c.missing) plan->tracks[0].parts[1].url = site.base_url() + "/" + name + "/none.ts";
    auto item = queue_plan(plan, name);
    run_once(item);
    EXPECT_EQ(item->status.load(), c.status);
    const Failure why = item->failure();
    EXPECT_EQ(why.kind, c.kind) << item->reason();
    EXPECT_EQ(why.parts, static_cast<int64_t>(clear_.segments.size()));
    if (!c.reason.empty()) {
      EXPECT_EQ(item->reason(), c.reason);
    }
    if (c.asked > 0) {
      EXPECT_EQ(site.requests_for(c.missing ? "/" + name + "/none.ts" : "/" + name + "/1.ts").size(), c.asked);
    }
    EXPECT_FALSE(files::exists(dir.file(name + ".mp4")));
  }
}

// Parts that are no media fail the join; they stay whole on disk, so the next run joins again
// without asking for any of them.
TEST_F(PartsRun, PartsThatCantBeJoinedAreKeptForTheNextRun) {
  write_file(dir.file("zeros"), std::string(4000, '\0'));
  auto plan = std::make_shared<PartPlan>();
  plan->tracks.emplace_back();
  for (int i = 0; i < 3; ++i) {
    const std::string route = "/z/" + std::to_string(i) + ".ts";
    ASSERT_TRUE(site.add_file(route, dir.file("zeros")));
    plan->tracks[0].parts.push_back({.url = site.base_url() + route});
  }
  auto item = queue_plan(plan);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    site.clear_requests();
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::incomplete);
    EXPECT_EQ(item->failure().kind, FailureKind::join_failed);
    EXPECT_TRUE(item->reason().starts_with("the parts can't be joined: ")) << item->reason();
    EXPECT_FALSE(files::exists(output()));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(files::size_of(part_file_path(output(), 0, i)), 4000);
      EXPECT_EQ(site.requests_for("/z/" + std::to_string(i) + ".ts").size(), run == 0 ? 1u : 0u);
    }
    const auto stored = read_sidecar(sidecar("clip"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->parts.size(), 3u);
    EXPECT_FALSE(files::exists(track_file_path(output(), 0)));
  }
}

// A segment that trickles slower than the transfer's low-speed limit ends, and fails the item.
TEST_F(PartsRun, APartThatNeverEndsIsBoundedByTheLowSpeedLimit) {
  const inet::Limits before = inet::limits();
  inet::set_limits({.page_seconds = 60, .low_speed_seconds = 1, .low_speed_bytes = 64 << 10});
  auto item = queue_plan(serve(clear_, "d", "", "", 1, {.drip_bytes_per_second = 2000}));
  policy.segments.connections = 1;
  run_once(item);
  inet::set_limits(before);
  EXPECT_EQ(item->status.load(), Status::incomplete);
  EXPECT_EQ(item->failure().kind, FailureKind::cut_short) << item->reason();
  EXPECT_EQ(item->failure().part, 2);
  EXPECT_FALSE(files::exists(output()));
}

}  // namespace
}  // namespace zephyra::testing

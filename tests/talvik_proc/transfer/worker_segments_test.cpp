// Several connections for one file: added while they help, refused parts dropped, the file a
// prefix of the stream throughout, and no side file left behind.
#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "manager/item_commands.h"
#include "support/plain_user.h"
#include "support/stream_on_disk.h"
#include "support/wait.h"
#include "talvik_proc/segment_policy.h"
#include "talvik_proc/server_needs.h"
#include "talvik_proc/side_files.h"
#include "talvik_proc/sidecar.h"
#include "transfer_fixture.h"

namespace zephyra::testing {
namespace {

constexpr int64_t kSize = 3 << 20;
constexpr uint32_t kSeed = 21;
constexpr int64_t kRate = 1 << 20;  // per connection: one connection alone takes 3 s
constexpr int64_t kSmall = 2 << 20;
const std::string kEtag = "\"s1\"";

class Segmented : public TransferTest {
 protected:
  // Small thresholds, so a 3 MiB stream is worth splitting and a decision takes 100 ms.
  void use_policy(int connections) {
    SegmentPolicy& segments = policy.segments;
    segments.connections = connections;
    segments.min_left = 512 << 10;
    segments.min_part = 128 << 10;
    segments.measure = std::chrono::milliseconds(100);
    segments.first_measure = std::chrono::milliseconds(50);
    segments.soon = std::chrono::milliseconds(400);
  }

  // The clip of `site_url` queued into `folder` in a table of the test's own; nullptr when it
  // was not added.
  static std::shared_ptr<Tinetfile> add_clip(DownloadTable& own, const std::string& site_url, const std::string& folder) {
    if (own.add_download(site_url + "/v/clip", folder, "clip", "mp4", "vid", 0, "clip.mp4") != AddResult::added)
      return nullptr;
    return own.at(0);
  }

  std::vector<demo::RecordedRequest> ranged_requests() const {
    std::vector<demo::RecordedRequest> ranged;
    for (auto& r : site.requests_for("/v/clip"))
      if (!r.header("Range").empty()) ranged.push_back(r);
    return ranged;
  }

  // Where each ranged request of the clip started, in the order they came.
  std::vector<int64_t> ranged_starts() const {
    std::vector<int64_t> starts;
    for (const auto& request : ranged_requests()) {
      const std::string range = request.header("Range");
      EXPECT_TRUE(range.starts_with("bytes=")) << range;
      if (range.starts_with("bytes=")) starts.push_back(std::stoll(range.substr(6)));
    }
    return starts;
  }

  std::vector<std::string> side_files() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename().string().find(".part-") != std::string::npos)
        found.push_back(entry.path().filename().string());
    return found;
  }

  // A fresh download of `stream` on `connections`, the rate's windows of `measure` and a
  // connection's first one of `first` (at most `measure`): complete, exact and clean.
  void fetch_whole(const demo::StreamOptions& stream, std::chrono::milliseconds measure, int connections = 0,
                   std::chrono::milliseconds first = std::chrono::milliseconds(50)) {
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    use_policy(connections);
    policy.segments.measure = measure;
    policy.segments.first_measure = first;
    site.add_stream("/v/clip", kSize, stream);  // counts the answers at once afresh
    run_clip_whole();
  }

  // The clip in a table of the test's own, run to its end: complete, exact and clean.
  void run_clip_whole() {
    DownloadTable own;
    auto item = add_clip(own, site.base_url(), dir.path());
    ASSERT_TRUE(item);
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::complete_new) << item->reason();
    expect_exact_and_clean();
  }

  void expect_exact_and_clean(int64_t size = kSize) {
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed, 0, size));
    EXPECT_TRUE(side_files().empty());
    const auto info = read_sidecar(sidecar());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->segments.empty());
  }
};

struct Throttled {
  const char* name;
  int connections;
  int least_at_once;  // connections the site served at once, at least
  int most_at_once;
};

// A server that holds each connection to 1 MiB/s: more connections, every byte at its place.
TEST_F(Segmented, AThrottledStreamGetsSeveralConnectionsAndEndsExact) {
  const Throttled cases[] = {
      {"as many as help", 0, 2, kMaxConnectionsPerFile},
      {"up to four", 4, 3, 4},
      {"one", 1, 1, 1},
  };
  for (const Throttled& c : cases) {
    SCOPED_TRACE(c.name);
    site.clear_requests();
    fetch_whole({.seed = kSeed, .drip_bytes_per_second = c.connections == 1 ? 8 * kRate : kRate, .etag = kEtag},
                std::chrono::milliseconds(100), c.connections);
    EXPECT_GE(site.most_answers_at_once("/v/clip"), c.least_at_once);
    // A part that ended is replaced at once, while its answer may still be winding down at the
    // site (a trickling answer notices its client gone at its next write).
    EXPECT_LE(site.most_answers_at_once("/v/clip"), c.connections == 1 ? 1 : c.most_at_once + 1);
    for (const auto& r : ranged_requests()) EXPECT_EQ(r.header("If-Range"), kEtag);
    if (c.connections == 1) {
      EXPECT_EQ(site.requests_for("/v/clip").size(), 1u);
    }
  }
}

struct Early {
  const char* name;
  demo::StreamOptions stream;
  std::chrono::milliseconds measure;  // the windows after the first
  int least_at_once;
  int most_at_once;
  int least_needed;  // what the server is remembered to need; 0: nothing learnt
  int most_needed;
};

// The second connection is tried after the first connection's short window, and each step is
// judged over the new connections' own short windows, without waiting for a whole measure: with
// measures longer than the file takes, a throttled file still gets its connections. A fast
// connection is left alone, and a server that shares one rate costs one connection more.
TEST_F(Segmented, TheSecondConnectionIsTriedEarlyAndKeptOnlyWhereItHelps) {
  const Early cases[] = {
      {"each connection held to a rate", {.seed = kSeed, .drip_bytes_per_second = kRate, .etag = kEtag},
       std::chrono::seconds(100), 4, kMaxConnectionsPerFile + 1, 4, kMaxConnectionsPerFile},
      {"one fast connection", {.seed = kSeed, .drip_bytes_per_second = 32 * kRate, .etag = kEtag},
       std::chrono::milliseconds(100), 1, 1, 0, 0},
      {"one rate shared by all", {.seed = kSeed, .shared_drip_bytes_per_second = 2 * kRate, .etag = kEtag},
       std::chrono::milliseconds(100), 2, 2, 1, 1},
  };
  for (const Early& c : cases) {
    SCOPED_TRACE(c.name);
    policy.server_needs = std::make_shared<ServerNeeds>();
    fetch_whole(c.stream, c.measure);
    EXPECT_GE(site.most_answers_at_once("/v/clip"), c.least_at_once);
    EXPECT_LE(site.most_answers_at_once("/v/clip"), c.most_at_once);
    const int needed = policy.server_needs->connections_for(host_of(site.base_url()));
    EXPECT_GE(needed, c.least_needed);
    EXPECT_LE(needed, c.most_needed);
  }
}

// A server that sends each connection a burst and then holds it (nginx's limit_rate) is seen
// by the stall after the burst, not by a window's end: with windows longer than the file takes,
// the file still gets its connections, each step judged once its new ones have brought their
// bursts, and the server is remembered to need them.
TEST_F(Segmented, ABurstThenAStallEndsTheWindowAndAddsConnections) {
  policy.server_needs = std::make_shared<ServerNeeds>();
  site.clear_requests();
  fetch_whole({.seed = kSeed, .burst_bytes = 256 << 10, .burst_every = std::chrono::milliseconds(500), .etag = kEtag},
              std::chrono::seconds(100), 0, std::chrono::seconds(100));
  EXPECT_GE(site.most_answers_at_once("/v/clip"), 4);
  EXPECT_GE(policy.server_needs->connections_for(host_of(site.base_url())), 4);
}

// Behind a server that sends each connection a burst and then holds it, a stretch too short to
// split in two parts goes whole to a new connection where its held one's last burst ended (the
// main connection's as well): the new one's first burst brings it now, not after the pause.
TEST_F(Segmented, AHeldPartsRestGoesWholeToANewConnection) {
  constexpr int64_t kBurst = 256 << 10;
  use_policy(0);
  policy.segments.measure = policy.segments.first_measure = std::chrono::seconds(100);
  // A stretch of 3 MiB splits once; what is left after that is too short for two parts.
  policy.segments.min_part = 1 << 20;
  site.clear_requests();
  site.add_stream("/v/clip", kSize, {.seed = kSeed, .burst_bytes = kBurst, .burst_every = std::chrono::milliseconds(300), .etag = kEtag});
  run_clip_whole();
  std::vector<int64_t> starts = ranged_starts();
  ASSERT_GE(starts.size(), 2u);
  // The split's part, then the rests of held ones, each where a burst of an earlier answer (the
  // main one's from 0) ended.
  std::vector<int64_t> origins = {0, starts[0]};
  for (std::size_t i = 1; i < starts.size(); ++i) {
    SCOPED_TRACE(starts[i]);
    EXPECT_TRUE(std::any_of(origins.begin(), origins.end(),
                            [&](int64_t origin) { return starts[i] > origin && (starts[i] - origin) % kBurst == 0; }));
    origins.push_back(starts[i]);
  }
  // The main connection's rest, the longest, went where its first burst ended.
  EXPECT_NE(std::find(starts.begin(), starts.end(), kBurst), starts.end());
}

// Behind a server that sends each connection one burst at once and then holds it, the trial of
// a second connection that brings its burst at once is followed by a connection for each burst
// left: a file of eight bursts is fetched by eight connections, one burst each, the main
// connection's rest handed over where its burst ended.
TEST_F(Segmented, ATrialThatBringsItsBurstOpensAConnectionForEachBurstLeft) {
  constexpr int64_t kBurst = kSize / 8;
  use_policy(0);
  policy.segments.measure = policy.segments.first_measure = std::chrono::seconds(100);
  site.clear_requests();
  site.add_stream("/v/clip", kSize, {.seed = kSeed, .burst_bytes = kBurst, .burst_every = std::chrono::seconds(2), .etag = kEtag});
  run_clip_whole();
  std::vector<int64_t> starts = ranged_starts();
  // A connection that ends first (under load, before another's burst is in) may take half of
  // that one's stretch afterwards.
  const std::vector<int64_t> bursts = {kBurst, 2 * kBurst, 3 * kBurst, 4 * kBurst, 5 * kBurst, 6 * kBurst, 7 * kBurst};
  ASSERT_GE(starts.size(), bursts.size());
  starts.resize(bursts.size());
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, bursts);
}

// The connections a server needed last time, opened at once, share the file evenly: behind
// nginx's limit_rate, which sends each connection's first 2 MiB at once, no part is left to wait
// for a second burst while the others are done.
TEST_F(Segmented, ConnectionsOpenedAtOnceShareTheFileEvenly) {
  policy.server_needs = std::make_shared<ServerNeeds>(std::map<std::string, int>{{host_of(site.base_url()), 3}});
  site.clear_requests();
  fetch_whole({.seed = kSeed, .drip_bytes_per_second = kRate, .etag = kEtag}, std::chrono::seconds(100), 0,
              std::chrono::seconds(100));
  std::vector<int64_t> starts = ranged_starts();
  // The two opened beside the first; a part that ends early may be followed by others.
  ASSERT_GE(starts.size(), 2u);
  starts.resize(2);
  starts.insert(starts.end(), {0, kSize});
  std::sort(starts.begin(), starts.end());
  int64_t longest = 0;
  for (std::size_t i = 1; i < starts.size(); ++i) longest = std::max(longest, starts[i] - starts[i - 1]);
  // What the first connection took before the others opened may lengthen the first stretch.
  EXPECT_LE(longest, kSize / 3 + kSize / 16);
}

// Connections opened at once that all end together leave every side file to be joined after the
// last byte. The last stretch is longer, for the connections that end first to share out: the
// file takes in the parts before it while its bytes still come.
TEST_F(Segmented, ConnectionsOpenedAtOnceJoinTheirPartsWhileTheLastStillComes) {
  // The spare is four parts of min_part for each connection: 768 KiB of the 3 MiB, of which a
  // third at least is still to come when the file holds half the stream.
  const struct {
    const char* name;
    int needed;
    int64_t min_part;
  } cases[] = {
      {"four", 4, 48 << 10},
      {"eight", 8, 24 << 10},
  };
  const int64_t least_to_come = 256 << 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    use_policy(0);
    policy.segments.min_part = c.min_part;
    policy.segments.measure = policy.segments.first_measure = std::chrono::seconds(100);
    policy.server_needs = std::make_shared<ServerNeeds>(std::map<std::string, int>{{host_of(site.base_url()), c.needed}});
    site.add_stream("/v/clip", kSize, {.seed = kSeed, .drip_bytes_per_second = kRate, .etag = kEtag});
    site.clear_requests();
    DownloadTable own;
    auto item = add_clip(own, site.base_url(), dir.path());
    ASSERT_TRUE(item);
    item->status = Status::idle;
    std::thread worker(download_worker, item, claim_run(*item), policy);
    int64_t most_to_come = -1;
    for (; is_active(item->status.load()); std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
      const int64_t to_come = kSize - item->received.load();
      if (item->in_file.load() >= kSize / 2) most_to_come = std::max(most_to_come, to_come);
    }
    worker.join();
    EXPECT_EQ(item->status.load(), Status::complete_new) << item->reason();
    expect_exact_and_clean();
    EXPECT_GE(site.most_answers_at_once("/v/clip"), c.needed);
    EXPECT_GE(most_to_come, least_to_come);
  }
}

// A server found to hold each connection to a rate: its next file starts with the connections
// the last one settled on, at once, where windows longer than the file leave a file of a server
// not known at one.
TEST_F(Segmented, TheNextFileFromAThrottlingServerStartsWithWhatItNeeded) {
  policy.server_needs = std::make_shared<ServerNeeds>();
  const struct {
    const char* name;
    std::chrono::milliseconds measure;
  } files[] = {{"the first file finds the connections", std::chrono::milliseconds(50)},
               {"the next one starts with them", std::chrono::seconds(100)}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    fetch_whole({.seed = kSeed, .drip_bytes_per_second = kRate, .etag = kEtag}, f.measure, 0, f.measure);
    EXPECT_GE(site.most_answers_at_once("/v/clip"), 4);
    EXPECT_GE(policy.server_needs->connections_for(host_of(site.base_url())), 4);
  }
}

// The item's count of bytes is every byte it holds, in the file and in the parts beside it, each
// once: looked at while parts are fetched and joined, it is what the disk holds (give or take a
// write under way on each connection), far above the file alone, never above the size. Parts a
// killed run left count from the run's start; a file started again from byte 0 counts afresh,
// without the parts fetched before it was found changed.
TEST_F(Segmented, TheCountIsEveryByteOnDiskForTheItem) {
  struct Start {
    const char* name;
    int64_t prefix;     // bytes of the file before the run
    int64_t part_at;    // a side file left at this offset (0: none)
    int64_t part_bytes;
    std::string etag;   // of the stream; none: a resume compares the file's last 64 KiB
    bool changed;       // the file's last bytes are not the stream's: found on the way
  };
  const Start starts[] = {
      {"from nothing", 0, 0, 0, kEtag, false},
      {"a killed run's file and part", 256 << 10, 2 << 20, 400000, kEtag, false},
      {"a file whose last bytes changed", 1 << 20, 0, 0, "", true},
  };
  const int64_t in_flight = kMaxConnectionsPerFile * static_cast<int64_t>(inet::kReadChunk);
  for (const Start& c : starts) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    use_policy(0);
    site.add_stream("/v/clip", kSize, {.seed = kSeed, .drip_bytes_per_second = kRate / 4, .etag = c.etag});
    if (c.prefix > 0) {
      std::string file = demo::stream_bytes(kSeed, 0, c.prefix);
      if (c.changed) file.replace(file.size() - 100, 100, 100, 'x');
      write_file(output(), file);
      SidecarInfo info{kSize, output(), "clip", "mp4", c.etag, {}};
      if (c.part_at > 0) {
        write_file(side_file_path(output(), c.part_at), demo::stream_bytes(kSeed, c.part_at, c.part_bytes));
        info.segments.push_back({c.part_at, c.part_bytes});
      }
      ASSERT_TRUE(write_sidecar(sidecar(), info));
    }
    DownloadTable own;
    auto item = add_clip(own, site.base_url(), dir.path());
    ASSERT_TRUE(item);
    item->status = Status::idle;
    std::thread worker(download_worker, item, claim_run(*item), policy);
    int samples = 0;
    int64_t most_beyond_file = 0;
    bool counted = true;
    for (; counted && is_active(item->status.load()); std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
      // Counted from the moment the run receives: before, it is still looking at the disk.
      if (item->status.load() != Status::receiving) continue;
      // A file found changed is emptied, and its parts go, a moment before its count does: its
      // count is looked at from the new start on (the note is left after the count is reset).
      if (c.changed && item->reason().empty()) continue;
      const int64_t before = item->received.load();
      if (c.changed && before == 0) continue;
      const StreamOnDisk disk = stream_on_disk(output());
      const int64_t after = item->received.load();
      if (item->status.load() != Status::receiving) break;
      ++samples;
      counted = before <= disk.all && disk.all <= after + in_flight && after <= kSize;
      EXPECT_TRUE(counted) << "sample " << samples << ": counted " << before << " to " << after << ", on disk "
                           << disk.all << " (" << disk.file << " in the file)";
      most_beyond_file = std::max(most_beyond_file, before - disk.file);
    }
    worker.join();
    EXPECT_EQ(item->status.load(), Status::complete_new) << item->reason();
    EXPECT_EQ(item->received.load(), kSize);
    EXPECT_EQ(item->reason(), c.changed ? "resource changed: started again from byte 0" : "");
    expect_exact_and_clean();
    EXPECT_GT(samples, 10);
    // The parts held most of what had come at some point.
    EXPECT_GT(most_beyond_file, kSize / 3);
  }
}

struct OddParts {
  const char* name;
  demo::StreamOptions options;
};

// A part answered with anything but the exact 206 asked for is dropped: the main connection
// carries the file alone, and it ends exact.
TEST_F(Segmented, AServerThatGetsPartsWrongGetsOneConnection) {
  const OddParts cases[] = {
      {"206 from a later offset", {.part_shift = 4096}},
      {"206 from byte 0", {.part_from_start = true}},
      {"no ranges served (Accept-Ranges: none)", {.honour_range = false}},
  };
  for (OddParts c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    site.clear_requests();
    use_policy(0);
    c.options.seed = kSeed;
    c.options.etag = kEtag;
    // Slow enough that a second connection is tried; small, so the one connection ends soon.
    c.options.drip_bytes_per_second = 3 * kRate / 2;
    site.add_stream("/v/clip", kSmall, c.options);
    DownloadTable own;
    auto item = add_clip(own, site.base_url(), dir.path());
    ASSERT_TRUE(item);
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::complete_new) << item->reason();
    expect_exact_and_clean(kSmall);
    // One step of tries (one connection to four), then no more; none where the server said it
    // serves no parts.
    if (c.options.honour_range) {
      EXPECT_GE(ranged_requests().size(), 1u);
      EXPECT_LE(ranged_requests().size(), 3u);
    } else {
      EXPECT_TRUE(ranged_requests().empty());
    }
  }
}

// What a killed run leaves: the file (a prefix), a side file per part and the sidecar naming
// them. The next run reuses each part that is its own and whole up to its size, fetches only
// what is missing, and never writes through a side file's name into another file.
TEST_F(Segmented, ARunAfterAKillReusesThePartsOnDisk) {
  enum class Side { file, link_outside, second_name_outside };
  struct Left {
    const char* name;
    std::string etag;
    int64_t side_bytes;  // of the part from 2 MiB on
    int64_t held;        // what the sidecar says the side file held
    Side side;
    bool reused;
  };
  const int64_t prefix = 1 << 20, part = 2 << 20;
  const Left cases[] = {
      {"a part half fetched", kEtag, 300000, 200000, Side::file, true},
      {"a part fetched whole", kEtag, kSize - part, kSize - part, Side::file, true},
      {"a side file of an earlier run's sidecar", kEtag, 300000, 0, Side::file, true},
      {"a side file longer than its part", kEtag, kSize - part + 10, 0, Side::file, false},
      {"a side file shorter than the sidecar says", kEtag, 300000, 300001, Side::file, false},
      {"no validator to tell the version", "", 300000, 0, Side::file, false},
      {"a link to a file outside the folder", kEtag, 300000, 0, Side::link_outside, false},
      {"a second name of a file outside the folder", kEtag, 300000, 0, Side::second_name_outside, false},
  };
  TempDir outside;
  for (const Left& c : cases) {
    SCOPED_TRACE(c.name);
    use_policy(1);  // the parts are taken in by the one connection
    site.clear_requests();
    site.add_stream("/v/clip", kSize, {.seed = kSeed, .etag = c.etag});
    write_file(output(), demo::stream_bytes(kSeed, 0, prefix));
    const std::string side = side_file_path(output(), part);
    const std::string foreign = outside.file("kept.bin");
    const std::string foreign_bytes = demo::stream_bytes(kSeed, part, c.side_bytes);
    std::filesystem::remove(side);
    if (c.side == Side::file) {
      write_file(side, foreign_bytes);
    } else {
      write_file(foreign, foreign_bytes);
      if (c.side == Side::link_outside) std::filesystem::create_symlink(foreign, side);
      else std::filesystem::create_hard_link(foreign, side);
    }
    SidecarInfo info{kSize, output(), "clip", "mp4", c.etag, {{part, c.held}}};
    ASSERT_TRUE(write_sidecar(sidecar(), info));
    ASSERT_EQ(read_sidecar(sidecar())->segments.size(), 1u);
    run_clip_whole();
    // A part reused is not asked for again: the requests skip its bytes.
    const std::string skip = "bytes=" + std::to_string(part + c.side_bytes) + "-";
    bool skipped = false;
    for (const auto& r : ranged_requests()) skipped = skipped || r.header("Range").starts_with(skip);
    EXPECT_EQ(skipped, c.reused && part + c.side_bytes < kSize);
    if (c.side != Side::file) {
      EXPECT_TRUE(read_file(foreign) == foreign_bytes);  // not a byte written into it
      std::filesystem::remove(foreign);
    }
  }
}

// A killed run's file and parts, then a cache that ignores If-Range and holds a new version of
// the same size: whatever the number of connections, the file ends as the new version, with no
// old byte kept.
TEST_F(Segmented, AResumeServedFromANewVersionStartsAgain) {
  const int64_t prefix = 1 << 20, part = 2 << 20;
  constexpr uint32_t kNewSeed = kSeed + 1;
  for (const int connections : {1, 0}) {
    SCOPED_TRACE(connections);
    use_policy(connections);
    write_file(output(), demo::stream_bytes(kSeed, 0, prefix));
    write_file(side_file_path(output(), part), demo::stream_bytes(kSeed, part, 300000));
    ASSERT_TRUE(write_sidecar(sidecar(), {kSize, output(), "clip", "mp4", kEtag, {{part, 300000}}}));
    site.add_stream("/v/clip", kSize, {.seed = kNewSeed, .etag = "\"s2\"", .ignore_if_range = true});
    DownloadTable own;
    auto item = add_clip(own, site.base_url(), dir.path());
    ASSERT_TRUE(item);
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::complete_new) << item->reason();
    EXPECT_EQ(item->reason(), "resource changed: started again from byte 0");
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kNewSeed, 0, kSize));
    EXPECT_TRUE(side_files().empty());
    EXPECT_EQ(read_sidecar(sidecar())->validator, "\"s2\"");
  }
}

// Parts of another run beside a fresh start go when anything of that run is left: its file or
// its sidecar (one this version can't read). Only with neither can no part be there.
TEST_F(Segmented, AFreshStartRemovesThePartsBesideWhatAnotherRunLeft) {
  struct Row {
    const char* what;
    bool file;
    const char* sidecar;  // its text, nullptr for none
  } rows[] = {
      {"the file alone", true, nullptr},
      {"a sidecar of another version alone", false, "format 99\n"},
      {"both", true, "format 99\n"},
  };
  use_policy(1);
  site.add_stream("/v/clip", kSize, {.seed = kSeed, .etag = kEtag});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    if (row.file) write_file(output(), demo::stream_bytes(kSeed + 7, 0, 4096));
    if (row.sidecar) write_file(sidecar(), row.sidecar);
    write_file(side_file_path(output(), 2 << 20), demo::stream_bytes(kSeed, 2 << 20, 4096));
    DownloadTable own;
    auto item = add_clip(own, site.base_url(), dir.path());
    ASSERT_TRUE(item);
    run_once(item);
    EXPECT_TRUE(is_complete(item->status.load())) << item->reason();
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed, 0, kSize));
    EXPECT_TRUE(side_files().empty());
  }
}

// A killed run whose file was already whole leaves parts the resume never joins (it is
// answered 416): they go with the end.
TEST_F(Segmented, AFileFoundWholeTakesTheKilledRunsPartsWithIt) {
  use_policy(0);
  site.add_stream("/v/clip", kSize, {.seed = kSeed, .etag = kEtag});
  write_file(output(), demo::stream_bytes(kSeed, 0, kSize));
  write_file(side_file_path(output(), 2 << 20), demo::stream_bytes(kSeed, 2 << 20, 4096));
  ASSERT_TRUE(write_sidecar(sidecar(), {kSize, output(), "clip", "mp4", kEtag, {{2 << 20, 4096}}}));
  DownloadTable own;
  auto item = add_clip(own, site.base_url(), dir.path());
  ASSERT_TRUE(item);
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::complete) << item->reason();
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(kSeed, 0, kSize));
  EXPECT_TRUE(side_files().empty());
}

// The save folder made read-only while parts are fetched: the file still ends whole, and the
// parts' bytes go with the end although their names can't be removed.
TEST_F(Segmented, AFolderMadeReadOnlyKeepsNoPartsBytes) {
  use_policy(4);
  site.stop();  // no thread of this process may hold a lock across the fork
  const std::string failed = as_plain_user(dir.path(), [&]() -> std::string {
    demo::DemoSite own_site;
    if (!own_site.start()) return "no site";
    own_site.add_stream("/v/clip", kSize, {.seed = kSeed, .drip_bytes_per_second = kRate, .etag = kEtag});
    DownloadTable own;
    auto item = add_clip(own, own_site.base_url(), dir.path());
    if (!item) return "not added";
    // The child's own owner: its run is joined before the child ends.
    OwnedThreads runs;
    if (claim_and_start(item, [&](const std::shared_ptr<Tinetfile>& it) { return start_worker_on(runs, it, policy, {}); }) != StartResult::started) return "not started";
    const auto part_bytes = [&] {
      int64_t bytes = 0;
      for (const std::string& name : side_files()) bytes += static_cast<int64_t>(std::filesystem::file_size(dir.file(name)));
      return bytes;
    };
    if (!eventually([&] { return part_bytes() > 0; }, std::chrono::seconds(20))) return "no part fetched";
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool ended = eventually([&] { return !is_active(item->status.load()); }, std::chrono::seconds(30));
    const int64_t left = part_bytes();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    if (!ended) return "the run did not end";
    if (item->status.load() != Status::complete_new) return "not complete: " + item->reason();
    if (read_file(output()) != demo::stream_bytes(kSeed, 0, kSize)) return "the file is not exact";
    return left == 0 ? "" : std::to_string(left) + " bytes of parts left behind";
  });
  EXPECT_EQ(failed, "");
}

// A disk with little room beyond the file: where one connection fits the file, several do too,
// taking only the parts the room left can hold beside it.
TEST_F(Segmented, ADiskJustLargeEnoughHoldsTheFile) {
  struct Room {
    const char* name;
    int64_t beyond;  // free bytes beyond the file's size
    bool several;    // more than one connection fits
  };
  const Room rooms[] = {{"the file and a sidecar", 64 << 10, false}, {"the file and 2 MiB", 2 << 20, true}};
  site.stop();  // no thread of this process may hold a lock across the fork
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.name);
    use_policy(4);
    const std::string folder = dir.file(std::string("disk-") + std::to_string(room.beyond));
    std::filesystem::create_directory(folder);
    const std::string failed = on_small_disk(folder, kSize + room.beyond, [&]() -> std::string {
      demo::DemoSite own_site;
      if (!own_site.start()) return "no site";
      own_site.add_stream("/v/clip", kSize, {.seed = kSeed, .drip_bytes_per_second = kRate, .etag = kEtag});
      DownloadTable own;
      auto item = add_clip(own, own_site.base_url(), folder);
      if (!item) return "not added";
      run_once(item);
      if (item->status.load() != Status::complete_new) return "not complete: " + item->reason();
      if (read_file(folder + "/clip.mp4") != demo::stream_bytes(kSeed, 0, kSize)) return "the file is not exact";
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().string().find(".part-") != std::string::npos) return "a side file is left";
      const int at_once = own_site.most_answers_at_once("/v/clip");
      if ((at_once > 1) != room.several) return std::to_string(at_once) + " connection(s) at once";
      return "";
    });
    if (failed.starts_with(kNoSmallDisk)) GTEST_SKIP() << failed;
    EXPECT_EQ(failed, "");
  }
}

// A side file goes with its item: a delete of the file, a restart, and a pause then a delete
// while parts are fetched leave none.
TEST_F(Segmented, SideFilesNeverOutliveTheirItem) {
  enum class Then { delete_file, restart };
  struct Case {
    const char* name;
    Then then;
  };
  const Case cases[] = {{"delete file", Then::delete_file}, {"restart", Then::restart}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    use_policy(4);
    site.add_stream("/v/clip", kSize, {.seed = kSeed, .drip_bytes_per_second = kRate / 2, .etag = kEtag});
    DownloadTable own;
    auto item = add_clip(own, site.base_url(), dir.path());
    ASSERT_TRUE(item);
    item->status = Status::idle;
    const uint64_t run = claim_run(*item);
    std::thread worker(download_worker, item, run, policy);
    ASSERT_TRUE(eventually([&] { return !side_files().empty(); }, std::chrono::seconds(20)));
    if (c.then == Then::delete_file) {
      delete_file_command(own, {0});
    } else {
      // A receiving item's restart goes through its run, which removes the files.
      restart_command(own, {0}, [](const std::shared_ptr<Tinetfile>&) { return false; });
    }
    worker.join();
    EXPECT_TRUE(side_files().empty());
    EXPECT_FALSE(std::filesystem::exists(output()));
    stop_transfer(*item);
  }
}

}  // namespace
}  // namespace zephyra::testing

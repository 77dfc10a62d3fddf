// The probes of one watch page run at once, bounded, and the choice over their sizes is the one
// the one-by-one walk makes, whatever order the answers come in.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "resolve/stream_probes.h"
#include "resolve_rig.h"
#include "talvik_proc/fetch.h"

namespace zephyra::testing {
namespace {

// One stream of a row: its probed size (-1: served without Content-Length), its quality and the
// order of its parameters.
struct StreamRow {
  int64_t size;
  std::string quality = "small";
  bool url_first = true;  // false: "quality" and "type" come before "url", as the site also writes
};

struct MapRow {
  const char* name;
  std::vector<StreamRow> streams;
};

const std::vector<MapRow> kRows = {
    {"one stream", {{500}}},
    {"ties first and last", {{300}, {100}, {300}, {100}}},
    {"all equal", {{200}, {200}, {200}}},
    {"unknown sizes among known", {{-1}, {200}, {-1}, {200}}},
    {"all unknown", {{-1}, {-1}, {-1}}},
    {"a zero size resets the best", {{100}, {0}, {200}, {50}}},
    {"two mediums, one bound to the url before it",
     {{100, "medium"}, {400, "large"}, {300, "medium", false}, {200, "small"}}},
    {"medium as the first parameter of the map", {{700, "medium", false}, {100, "small"}}},
    {"no medium, sizes falling", {{900, "large"}, {800, "large"}, {100, "small", false}}},
    {"twenty streams with repeats and unknowns",
     {{512}, {-1}, {2048}, {64}, {2048}, {0}, {77}, {-1}, {64}, {1024},
      {9000, "medium"}, {3}, {9000}, {-1, "medium"}, {5}, {5}, {8000, "medium", false}, {1}, {2}, {9000}}},
};

class ParallelProbes : public ResolveTest {
 protected:
  // Serves the row's streams, the later ones answering first, and writes its map.
  std::vector<StreamParams> serve_row(std::size_t r, const MapRow& row) {
    std::vector<StreamParams> streams;
    const int count = static_cast<int>(row.streams.size());
    for (int i = 0; i < count; ++i) {
      const StreamRow& stream = row.streams[static_cast<std::size_t>(i)];
      const std::string route = "/pp/" + std::to_string(r) + "/" + std::to_string(i);
      const std::string address = stream_url(route, stream.size);
      site.set_delay_for(route, (count - i) * 4);
      const StreamParam url{"url", url_encode(address)};
      const StreamParam quality{"quality", stream.quality};
      const StreamParam type{"type", url_encode("video/mp4; codecs=\"s" + std::to_string(i) + "\"")};
      streams.push_back(stream.url_first ? StreamParams{url, quality, type} : StreamParams{quality, type, url});
    }
    return streams;
  }
};

TEST_F(ParallelProbes, ChooseWhatTheOneByOneWalkChooses) {
  for (std::size_t r = 0; r < kRows.size(); ++r) {
    SCOPED_TRACE(kRows[r].name);
    const std::vector<StreamParams> streams = serve_row(r, kRows[r]);
    for (const int32_t quality : {0, 1, 2, 5}) {
      SCOPED_TRACE("quality " + std::to_string(quality));
      const StreamChoice one_by_one = select_stream(streams, quality, probe_size);
      const auto sizes = probe_all(probed_addresses(streams), probe_size, 8, nullptr);
      ASSERT_TRUE(sizes.has_value());
      ASSERT_EQ(sizes->size(), kRows[r].streams.size());
      const StreamChoice parallel = select_probed(streams, quality, *sizes);
      EXPECT_EQ(parallel.address, one_by_one.address);
      EXPECT_EQ(parallel.type, one_by_one.type);
      EXPECT_EQ(parallel.size, one_by_one.size);
    }
    // Each walk probes each stream once.
    for (std::size_t i = 0; i < kRows[r].streams.size(); ++i)
      EXPECT_EQ(site.requests_for("/pp/" + std::to_string(r) + "/" + std::to_string(i)).size(), 8u);
  }
}

TEST_F(ParallelProbes, KeepTheirRequestFormAndOrder) {
  const std::vector<StreamParams> streams = serve_row(0, {"form", {{300}, {-1}, {100}}});
  const auto sizes = probe_all(probed_addresses(streams), probe_size, 8, nullptr);
  ASSERT_TRUE(sizes.has_value());
  EXPECT_EQ(*sizes, (std::vector<int64_t>{300, -1, 100}));
  for (const auto& request : site.requests()) {
    SCOPED_TRACE(request.target);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("User-Agent"), "");
    EXPECT_EQ(request.header("Range"), "");
  }
}

// A probe that counts how many run at once and waits (bounded) until `goal` of them do, so a
// walk that keeps fewer in flight than it may shows up as a smaller peak, not as a hang.
class GatedProbe {
 public:
  explicit GatedProbe(int goal) : goal_(goal) {}

  int64_t operator()(const std::string& address) {
    std::unique_lock lock(mutex_);
    peak_ = std::max(peak_, ++running_);
    if (running_ >= goal_) met_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return met_; });
    --running_;
    ++done_;
    return static_cast<int64_t>(address.size());
  }

  int peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
  }
  int done() const {
    std::lock_guard lock(mutex_);
    return done_;
  }

 private:
  const int goal_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;  // mutex_
  int peak_ = 0;     // mutex_
  int done_ = 0;     // mutex_
  bool met_ = false;  // mutex_
};

TEST(ProbeAll, RunsUpToTheLimitAtOnceAndGivesSizesInAddressOrder) {
  struct Row {
    int limit;
    std::size_t addresses;
    int peak;
  };
  for (const Row row : {Row{8, 20, 8}, Row{20, 20, 20}, Row{20, 5, 5}, Row{1, 6, 1}}) {
    SCOPED_TRACE("limit " + std::to_string(row.limit) + ", " + std::to_string(row.addresses) + " addresses");
    std::vector<std::string> addresses;
    std::vector<int64_t> expected;
    for (std::size_t i = 0; i < row.addresses; ++i) {
      addresses.push_back(std::string(i + 1, 'a'));
      expected.push_back(static_cast<int64_t>(i + 1));
    }
    GatedProbe probe(row.peak);
    const auto sizes = probe_all(addresses, std::ref(probe), row.limit, nullptr);
    ASSERT_TRUE(sizes.has_value());
    EXPECT_EQ(*sizes, expected);
    EXPECT_EQ(probe.peak(), row.peak);
  }
}

TEST(ProbeAll, StopsStartingProbesOnceStoppedAndWaitsForTheRunningOnes) {
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::atomic<int> running{0};
  const auto probe = [&](const std::string&) -> int64_t {
    ++running;
    if (++started == 3) stop = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --running;
    return 1;
  };
  const std::vector<std::string> addresses(40, "x");
  EXPECT_FALSE(probe_all(addresses, probe, 4, &stop).has_value());
  EXPECT_EQ(running.load(), 0);  // nothing runs on after the call
  EXPECT_LE(started.load(), 3 + 4);  // those already taken when the flag rose
  const int after = started.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(started.load(), after);

  started = 0;
  EXPECT_FALSE(probe_all(addresses, probe, 4, &stop).has_value());  // raised before the first
  EXPECT_EQ(started.load(), 0);
}

TEST(ProbeAll, AThrowingProbeReachesTheCallerAfterTheOthersEnded) {
  std::atomic<int> running{0};
  const auto probe = [&](const std::string& address) -> int64_t {
    ++running;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --running;
    if (address == "bad") throw std::bad_alloc();
    return 7;
  };
  const std::vector<std::string> addresses = {"a", "b", "bad", "c", "d", "e"};
  EXPECT_THROW(probe_all(addresses, probe, 4, nullptr), std::runtime_error);
  EXPECT_EQ(running.load(), 0);
}

}  // namespace
}  // namespace zephyra::testing

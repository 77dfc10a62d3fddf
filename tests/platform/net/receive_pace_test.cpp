// A receive limit paces a transfer evenly: no burst the size of the socket's buffers followed by
// a silence long enough for the silence rule to end the transfer as cut.
#include <chrono>
#include <thread>
#include <vector>

#include "platform/net/inet.h"
#include "platform/net/receive_share.h"
#include "support/wait.h"
#include "talvik_proc/transfer/transfer_fixture.h"

namespace zephyra::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  Clock::time_point at;
  int64_t bytes;
};

struct PaceCase {
  const char* name;
  int64_t limit;  // bytes per second
  // More than two windows' share: a burst of the whole stream at once would show.
  int64_t size;
};

class ReceivePace : public TransferTest {
 protected:
  void TearDown() override { inet::set_limits(saved_); }
  const inet::Limits saved_ = inet::limits();
};

TEST_F(ReceivePace, ALimitedTransferCompletesWithoutBursts) {
  const PaceCase cases[] = {
      {"1K", 1024, 12 * 1024},
      {"10K", 10 * 1024, 120 * 1024},
      {"30K", 30 * 1024, 400 * 1024},
  };
  // A silence of 2 s ends a transfer: a limit that sent a burst and then waited for the average
  // to fall back would trip it.
  inet::set_limits({saved_.page_seconds, 2, 1});
  constexpr auto kWindow = std::chrono::seconds(5);
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    policy.receive_limit = std::make_shared<inet::ReceiveLimit>();
    policy.receive_limit->set(c.limit);
    const std::string route = std::string("/v/paced-") + c.name;
    site.add_stream(route, c.size, {.seed = 5});
    DownloadTable own;
    ASSERT_EQ(own.add_download(site.base_url() + route, dir.path(), c.name, "mp4", "", c.size, ""),
              AddResult::added);
    auto item = own.at(0);
    std::vector<Sample> samples{{Clock::now(), 0}};
    ASSERT_EQ(claim_and_start(item, [this](const std::shared_ptr<Tinetfile>& it) { return start_worker_then(it, policy, {}); }), StartResult::started);
    while (is_active(item->status.load()) || item->status.load() == Status::queued) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      samples.push_back({Clock::now(), item->received.load()});
    }
    samples.push_back({Clock::now(), item->received.load()});
    EXPECT_EQ(item->status.load(), Status::complete_new) << item->reason();
    EXPECT_EQ(item->received.load(), c.size);
    // Every 5 s window, from every sample on, carries at most twice the limit's share of it.
    int64_t most = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      std::size_t j = i;
      while (j + 1 < samples.size() && samples[j + 1].at - samples[i].at <= kWindow) ++j;
      most = std::max(most, samples[j].bytes - samples[i].bytes);
    }
    EXPECT_LE(most, 2 * c.limit * 5);
  }
}

}  // namespace
}  // namespace zephyra::testing

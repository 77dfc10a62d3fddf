// Closing from another thread: a read blocked on a slow answer, a read racing a fast one, an
// open waiting on a server that never answers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo_site/demo_site.h"
#include "platform/net/inet_reading.h"
#include "platform/net/inet.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

using inet::Request;
using inet::Service;

class InetThreads : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site.start()); }
  std::shared_ptr<Request> open(const std::string& path) {
    return Request::open(service, site.base_url() + path, "", inet::kNoFlags);
  }

  demo::DemoSite site;
  Service service{"ZephyraTest/concurrency"};
};

// What a reading thread saw, published to the test thread once the thread ends.
struct ReadOutcome {
  std::atomic<int64_t> received{0};
  std::atomic<bool> ended{false};
  std::string body;      // written by the reader only, read after join
  std::size_t last = 1;  // the read that ended the loop; written by the reader only
};

void read_until_end(std::shared_ptr<Request> request, ReadOutcome& out) {
  char buffer[inet::kReadChunk];
  for (;;) {
    out.last = request->read(buffer, sizeof buffer);
    if (out.last == 0) break;
    out.body.append(buffer, out.last);
    out.received += static_cast<int64_t>(out.last);
  }
  request.reset();  // the closing thread may now hold the last reference
  out.ended = true;
}

TEST_F(InetThreads, CloseReleasesAReadBlockedOnASlowDrip) {
  constexpr int64_t kSize = 1024 * 1024;
  // A few hundred bytes a second: the reader spends nearly all its time blocked in read().
  site.add_stream("/drip", kSize, {.seed = 4, .drip_bytes_per_second = 400});
  auto request = open("/drip");
  ASSERT_TRUE(request);
  ReadOutcome outcome;
  std::thread reader(read_until_end, request, std::ref(outcome));
  ASSERT_TRUE(eventually([&] { return outcome.received.load() > 0; }));
  request->close();
  EXPECT_TRUE(eventually([&] { return outcome.ended.load(); }))
      << "the blocked read never returned";
  reader.join();
  EXPECT_TRUE(request->closed());
  EXPECT_EQ(outcome.last, 0u);
  EXPECT_LT(outcome.body.size(), static_cast<std::size_t>(kSize));
  EXPECT_TRUE(outcome.body == demo::stream_bytes(4, 0, static_cast<int64_t>(outcome.body.size())));
  char buffer[64];
  EXPECT_EQ(request->read(buffer, sizeof buffer), 0u);  // the closing thread owns it now
}

TEST_F(InetThreads, CloseReleasesSeveralBlockedReads) {
  // Ten bytes a second: each reader waits in read() for nearly all of the time.
  site.add_stream("/drip", 64 * 1024, {.seed = 6, .drip_bytes_per_second = 10});
  std::vector<std::shared_ptr<Request>> requests;
  for (int i = 0; i < 4; ++i) {
    requests.push_back(open("/drip"));
    ASSERT_TRUE(requests.back());
  }
  std::vector<ReadOutcome> outcomes(requests.size());
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < requests.size(); ++i)
    readers.emplace_back(read_until_end, requests[i], std::ref(outcomes[i]));
  for (auto& request : requests) request->close();
  for (std::size_t i = 0; i < readers.size(); ++i) {
    EXPECT_TRUE(eventually([&] { return outcomes[i].ended.load(); }));
    readers[i].join();
    EXPECT_EQ(outcomes[i].last, 0u);
    EXPECT_TRUE(outcomes[i].body ==
                demo::stream_bytes(6, 0, static_cast<int64_t>(outcomes[i].body.size())));
  }
}

TEST_F(InetThreads, CloseDuringAFastTransferStopsItCleanly) {
  constexpr int64_t kSize = 64 * 1024 * 1024;
  site.add_stream("/big", kSize, {.seed = 8});
  auto request = open("/big");
  ASSERT_TRUE(request);
  ReadOutcome outcome;
  std::thread reader(read_until_end, request, std::ref(outcome));
  ASSERT_TRUE(eventually([&] { return outcome.received.load() > 0 || outcome.ended.load(); }));
  request->close();
  reader.join();
  EXPECT_EQ(outcome.last, 0u);
  EXPECT_LE(outcome.body.size(), static_cast<std::size_t>(kSize));
  EXPECT_TRUE(outcome.body == demo::stream_bytes(8, 0, static_cast<int64_t>(outcome.body.size())));
}

TEST_F(InetThreads, ServiceCloseAbandonsAnOpenWaitingForHeaders) {
  // A server that accepts the connection (the kernel's backlog does) but never answers.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent";

  Service silent_service("ZephyraTest/silent");
  std::atomic<bool> returned{false};
  std::shared_ptr<Request> opened;  // written by the opener, read after join
  std::thread opener([&] {
    opened = Request::open(silent_service, url, "", inet::kNoFlags);
    returned = true;
  });
  // Give the open a chance to be under way; the outcome is the same if it has not started yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  silent_service.close();
  // The silent-connection limit (60 s) would end the open as well; well below it, only the
  // closed service can have ended it.
  EXPECT_TRUE(eventually([&] { return returned.load(); }, std::chrono::seconds(30)))
      << "the open did not give up when its service closed";
  opener.join();
  EXPECT_EQ(opened, nullptr);
  ::close(listener);
}

}  // namespace
}  // namespace zephyra::testing

// The internet layer against the local site over real loopback sockets: bodies, headers,
// redirects, failures to open, requests as the server saw them, cut connections, requests read
// in parallel threads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo_site/demo_site.h"
#include "platform/net/inet_reading.h"
#include "platform/net/inet.h"

namespace zephyra::testing {
namespace {

using inet::Request;
using inet::Service;

// GoogleTest builds a new fixture for each test, so the routes, the log of requests and the state
// of the service start afresh. Counts such as one request per path hold only because of that.
class Inet : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site.start()); }
  // Joins the path to the local site's address, so it has to begin with a slash. The result is
  // null when opening fails, and callers check it before they touch the request.
  std::shared_ptr<Request> open(const std::string& path, const std::string& extra = "") {
    return Request::open(service, site.base_url() + path, extra, inet::kNoFlags);
  }

  demo::DemoSite site;
  Service service{"ZephyraTest/2.5 (inet)"};
};

TEST_F(Inet, StreamBodiesArriveWholeWithTheirLength) {
  struct Row {
    const char* name;
    int64_t size;
    bool content_length;
    std::size_t cap;
  } rows[] = {
      {"small", 1000, true, inet::kReadChunk},
      {"one byte", 1, true, inet::kReadChunk},
      // Several times the pull buffer: the transfer pauses and resumes many times.
      {"multi MB", 5 * 1024 * 1024 + 321, true, inet::kReadChunk},
      {"multi MB chunked", 5 * 1024 * 1024 + 321, false, inet::kReadChunk},
      // Reads smaller than curl's pieces leave remainders in the pull buffer.
      {"odd cap", 3 * 1024 * 1024 + 7, true, 1000},
      {"tiny cap", 200 * 1024 + 3, true, 7},
  };
  // Each row gets its own seed, which also names its path, so bytes left over from one row can't
  // pass for the next one's.
  uint32_t seed = 11;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = "/stream/" + std::to_string(seed);
    site.add_stream(path, row.size, {.seed = seed, .content_length = row.content_length});
    auto request = open(path);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->http_status(), 200);
    EXPECT_EQ(request->content_length(),
              row.content_length ? std::optional(std::to_string(row.size)) : std::nullopt);
    // A read may return less than its cap, so the number of reads is only bounded below: the
    // 204,803 bytes of the last row take at least 29,258 reads of 7.
    const std::string body = read_body(*request, row.cap);
    EXPECT_EQ(body.size(), static_cast<std::size_t>(row.size));
    EXPECT_TRUE(body == demo::stream_bytes(seed, 0, row.size)) << "the bytes differ";
    // The end stays the end.
    char more[16];
    EXPECT_EQ(request->read(more, sizeof more), 0u);
    ++seed;
  }
}

// An HTTP error status is still an answer: open gives a request whose body and length can be read,
// and null is kept for the failures tested further down.
TEST_F(Inet, ErrorAnswersOpenWithTheirStatusAndBody) {
  site.add_page("/gone", "<html>not here any more</html>", 404);
  site.add_stream("/busy", 4096, {.status = 503});
  struct Row {
    const char* path;
    long status;
  } rows[] = {{"/gone", 404}, {"/busy", 503}, {"/never-added", 404}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto request = open(row.path);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->http_status(), row.status);
    const std::string body = read_body(*request);
    // No route was added for the third path, so the site's own 404 page answers; only its presence
    // and length are checked.
    EXPECT_FALSE(body.empty());
    ASSERT_TRUE(request->content_length());
    EXPECT_EQ(*request->content_length(), std::to_string(body.size()));
  }
  auto gone = open("/gone");
  ASSERT_TRUE(gone);
  EXPECT_EQ(read_body(*gone), "<html>not here any more</html>");
}

TEST_F(Inet, EmptyPageOpensAndEndsAtOnce) {
  site.add_page("/empty", "");
  auto request = open("/empty");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->http_status(), 200);
  EXPECT_EQ(request->content_length(), std::optional<std::string>("0"));
  EXPECT_EQ(read_body(*request), "");
}

TEST_F(Inet, RedirectsAreFollowedAndOnlyTheFinalHeadersReported) {
  constexpr int64_t kSize = 300 * 1000 + 1;
  site.add_stream("/final", kSize, {.seed = 5});
  // A redirect body has a length of its own; it must not be the one reported.
  site.add_redirect("/hop3", site.base_url() + "/final", 307);
  // The hops are linked backwards: /hop1 answers 302, /hop2 301, /hop3 307, then /final 200. The
  // last hop names a whole address and the first two a bare path, so both forms of target are
  // followed.
  site.add_redirect("/hop2", "/hop3", 301);
  site.add_redirect("/hop1", "/hop2", 302);
  auto request = open("/hop1");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->http_status(), 200);
  EXPECT_EQ(request->content_length(), std::optional(std::to_string(kSize)));
  EXPECT_TRUE(read_body(*request) == demo::stream_bytes(5, 0, kSize));
  for (const char* path : {"/hop1", "/hop2", "/hop3", "/final"}) {
    SCOPED_TRACE(path);
    const auto seen = site.requests_for(path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].header("User-Agent"), service.agent());
  }
}

TEST_F(Inet, RedirectChainsUpToTenAreFollowedAndLongerOnesFail) {
  site.add_page("/end", "arrived");
  struct Row {
    int hops;
    bool opens;
  } rows[] = {{1, true}, {10, true}, {11, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hops);
    const std::string prefix = "/chain" + std::to_string(row.hops) + "/";
    // Ten hops make /chain10/0 to /chain10/9, the last one pointing to /end; the number in the
    // prefix keeps the rows' routes apart. At eleven the open fails as a whole instead of handing
    // back a redirect answer.
    for (int i = 0; i < row.hops; ++i) {
      const std::string next = i + 1 == row.hops ? "/end" : prefix + std::to_string(i + 1);
      site.add_redirect(prefix + std::to_string(i), next);
    }
    auto request = open(prefix + "0");
    EXPECT_EQ(request != nullptr, row.opens);
    if (request) {
      EXPECT_EQ(request->http_status(), 200);
      EXPECT_EQ(read_body(*request), "arrived");
    }
  }
  site.add_redirect("/loop", "/loop");
  EXPECT_EQ(open("/loop"), nullptr);
}

TEST_F(Inet, AddressesThatCannotBeOpenedGiveNothing) {
  // Starting and stopping a second site yields an address whose port was in use a moment ago and
  // has no listener now, so connecting is refused.
  demo::DemoSite stopped;
  ASSERT_TRUE(stopped.start());
  const std::string refused = stopped.base_url() + "/x";
  stopped.stop();
  // This one fails at its second step: the local site answers, and the scheme it redirects to is
  // refused.
  site.add_redirect("/to-ftp", "ftp://127.0.0.1/file");
  const std::string rows[] = {
      refused,
      "http://127.0.0.1:1/nothing-listens",
      "http://zephyra-no-such-host.invalid/x",
      "ftp://127.0.0.1/file",
      "file:///etc/hostname",
      "not an address at all",
      "",
      site.base_url() + "/to-ftp",
  };
  for (const std::string& url : rows) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Request::open(service, url, "", inet::kNoFlags), nullptr);
  }
}

TEST_F(Inet, ClosedServiceOpensNothing) {
  site.add_page("/page", "text");
  service.close();
  EXPECT_TRUE(service.closed());
  EXPECT_EQ(open("/page"), nullptr);
  EXPECT_TRUE(site.requests_for("/page").empty());
}

TEST_F(Inet, AgentAndExtraHeadersReachTheServer) {
  site.add_stream("/s", 1000, {.seed = 9});
  // The extra headers are one text, parted by CR LF with none after the last. The range counts
  // both its ends, so 10-19 is ten bytes: status 206, length 10, and the stream from offset 10.
  auto request =
      open("/s", "Range: bytes=10-19\r\nX-Zephyra-Probe: two words\r\nAccept-Language: de");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->http_status(), 206);
  EXPECT_EQ(request->content_length(), std::optional<std::string>("10"));
  EXPECT_EQ(read_body(*request), demo::stream_bytes(9, 10, 10));

  // The Service is a temporary that is gone after this statement, while the request goes on being
  // used.
  auto plain = Request::open(Service(""), site.base_url() + "/s", "", inet::kNoCacheWrite);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->http_status(), 200);

  const auto seen = site.requests_for("/s");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("User-Agent"), "ZephyraTest/2.5 (inet)");
  EXPECT_EQ(seen[0].header("Range"), "bytes=10-19");
  EXPECT_EQ(seen[0].header("X-Zephyra-Probe"), "two words");
  EXPECT_EQ(seen[0].header("Accept-Language"), "de");
  // No compression is asked for: the bytes counted are the bytes stored.
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "");
  EXPECT_EQ(seen[1].header("Range"), "");
  EXPECT_EQ(seen[1].header("User-Agent"), "");
}

TEST_F(Inet, CutConnectionEndsTheBodyShortOfItsLength) {
  struct Row {
    const char* name;
    bool content_length;
    int64_t cut_after;
  } rows[] = {
      {"announced", true, 1024 * 1024 + 5},
      {"chunked", false, 1024 * 1024 + 5},
      {"right after the headers", true, 0},
  };
  constexpr int64_t kSize = 3 * 1024 * 1024;
  uint32_t seed = 21;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = "/cut/" + std::to_string(seed);
    site.add_stream(
        path, kSize,
        {.seed = seed, .content_length = row.content_length, .cut_after = row.cut_after});
    auto request = open(path);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->http_status(), 200);
    // The chunked row announces no length. Where there is one, it stays the full 3,145,728
    // although only 1,048,581 bytes or none arrive, so a caller can tell a cut by comparing the
    // two.
    if (row.content_length) {
      EXPECT_EQ(request->content_length(), std::optional(std::to_string(kSize)));
    }
    const std::string body = read_body(*request);
    // Everything sent before the cut arrives, then the failed transfer reads as the end.
    EXPECT_EQ(body.size(), static_cast<std::size_t>(row.cut_after));
    // Measured against the bytes received, not the row's cut, so a body of the wrong length is
    // still checked for being a true start of the stream.
    EXPECT_TRUE(body == demo::stream_bytes(seed, 0, static_cast<int64_t>(body.size())));
    char more[16];
    EXPECT_EQ(request->read(more, sizeof more), 0u);
    ++seed;
  }
}

TEST_F(Inet, CloseBeforeAndBetweenReadsEndsTheBody) {
  site.add_stream("/s", 2 * 1024 * 1024, {.seed = 3});
  auto before = open("/s");
  ASSERT_TRUE(before);
  EXPECT_FALSE(before->closed());
  before->close();
  EXPECT_TRUE(before->closed());
  char buffer[inet::kReadChunk];
  EXPECT_EQ(before->read(buffer, sizeof buffer), 0u);

  auto between = open("/s");
  ASSERT_TRUE(between);
  const std::size_t first = between->read(buffer, sizeof buffer);
  ASSERT_GT(first, 0u);
  EXPECT_EQ(std::string(buffer, first), demo::stream_bytes(3, 0, static_cast<int64_t>(first)));
  between->close();
  between->close();  // closing twice is harmless
  EXPECT_EQ(between->read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(between->read(buffer, sizeof buffer), 0u);
}

// Requests share nothing but the process-wide set-up: each thread reads its own intact.
// (Here rather than with the concurrency tests: the local site's library reports a race of its
// own under ThreadSanitizer when it serves several fast streams at once.)
TEST_F(Inet, ManyRequestsReadInParallel) {
  constexpr int kThreads = 8;
  for (int i = 0; i < kThreads; ++i) {
    demo::StreamOptions options{.seed = static_cast<uint32_t>(100 + i),
                                .content_length = i % 2 == 0};
    // Sizes, seeds and the announced length differ by thread, so mixed-up bodies show. Thread 5
    // gets 3 MiB and 5 bytes, chunked, from seed 105.
    site.add_stream("/p" + std::to_string(i), 1024 * 1024 * (1 + i % 3) + i, options);
  }
  // Sized before any thread starts and not resized after, so each thread can write its own element
  // without a lock.
  std::vector<std::string> bodies(kThreads);
  std::vector<long> statuses(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto request = open("/p" + std::to_string(i));
      // Leaves the status at 0, so a failed open is reported by the main thread's check below.
      if (!request) return;
      statuses[i] = request->http_status();
      // Each thread reads with another cap, down to kReadChunk - 7000. With more threads the
      // product must stay below kReadChunk, or the unsigned cap wraps round.
      bodies[i] = read_body(*request, inet::kReadChunk - 1000 * i);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(statuses[i], 200);
    const int64_t size = 1024 * 1024 * (1 + i % 3) + i;
    EXPECT_TRUE(bodies[i] == demo::stream_bytes(static_cast<uint32_t>(100 + i), 0, size));
  }
  EXPECT_EQ(site.requests().size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace zephyra::testing

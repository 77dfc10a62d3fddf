// The demo site over real sockets, with libcurl as the client the way the program uses it.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo_site/demo_site.h"
#include "tests/support/temp_dir.h"

namespace zephyra::demo {
namespace {

// ---- a small libcurl client -------------------------------------------------------------

struct Answer {
  // How the transfer ended, apart from the HTTP status: an answer cut halfway has status 200 and a
  // result other than CURLE_OK.
  CURLcode result = CURLE_OK;
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last answer only
  std::string body;

  // Tells an absent header from an empty one, which header() can't: it gives an empty string for
  // both.
  bool has(const std::string& name) const { return find(name) != nullptr; }
  std::string header(const std::string& name) const {
    const auto* v = find(name);
    return v ? *v : std::string();
  }

 private:
  // Header names are compared without regard to case, as HTTP has them. The first match wins when
  // a name is repeated, and the pointer is valid only while headers stays unchanged.
  const std::string* find(const std::string& name) const {
    for (const auto& [k, v] : headers) {
      // The form with four iterators also compares lengths, so "Content" doesn't match
      // "Content-Type". The lambda takes unsigned char because tolower is undefined for negative
      // values.
      if (std::equal(k.begin(), k.end(), name.begin(), name.end(),
                     [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
        return &v;
    }
    return nullptr;
  }
};

struct Ask {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  bool head = false;
  bool follow = false;
};

// libcurl calls this once per piece of the body, hence the append. Returning any count other than
// the one it passed would abort the transfer with a write error.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<Answer*>(user)->body.append(data, size * count);
  return size * count;
}

// Called once for each header line, the status line and the closing blank line included. The blank
// line is empty after trimming, has no colon and so adds nothing.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<Answer*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    answer->headers.clear();  // a redirect that was followed: keep only the last answer
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    // For a value that is empty or all spaces the search gives npos, and erasing npos characters
    // leaves an empty string.
    value.erase(0, value.find_first_not_of(' '));
    answer->headers.emplace_back(line.substr(0, colon), value);
  }
  return size * count;
}

// Performs one request on a handle of its own, so no connection, header or option carries over
// from one call to the next. A failed transfer still returns the headers and bytes that came
// before the failure.
Answer fetch(const Ask& ask) {
  Answer answer;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, &curl_slist_free_all);
  // The append returns the head of the whole list. Ownership is released first because reset()
  // would otherwise free the very list it is being given.
  for (const auto& h : ask.headers) list.reset(curl_slist_append(list.release(), h.c_str()));
  curl_easy_setopt(curl.get(), CURLOPT_URL, ask.url.c_str());
  // libcurl keeps this pointer and doesn't copy the list, so the list has to live until the
  // transfer is over.
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
  // The options are passed through a variadic function that reads a long here, hence the L on the
  // constants.
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, ask.head ? 1L : 0L);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, ask.follow ? 1L : 0L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &answer);
  // Keeps libcurl from using signals for its timeouts, which matters because some tests call this
  // from several threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 120L);  // a hung site fails the test instead of blocking it
  answer.result = curl_easy_perform(curl.get());
  // Read even after a failed transfer: the cut tests expect the status that came before the
  // connection broke.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

Answer get(const std::string& url, std::vector<std::string> headers = {}) {
  return fetch(Ask{.url = url, .headers = std::move(headers)});
}

// Compares bodies without printing megabytes when they differ.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  // Must come before the mismatch below, which is given no end for want and would read past it if
  // want were the shorter one.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size();
  const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
  if (diff.first != got.end())
    return ::testing::AssertionFailure() << "first difference at byte " << (diff.first - got.begin());
  return ::testing::AssertionSuccess();
}

// Waits (without a deadline of its own: ctest's bounds the test) until the site saw `path`.
void wait_for_request(const DemoSite& site, const std::string& path) {
  while (site.requests_for(path).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Each test gets a fresh site that is already serving when its body starts, so the routes it adds
// are added to a running server.
class SiteTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a site
  // that didn't start.
  void SetUp() override { ASSERT_TRUE(site.start()); }
  std::string url(const std::string& path) const { return site.base_url() + path; }

  DemoSite site;
};

// ---- ranges ---------------------------------------------------------------------------

constexpr int64_t kSize = 3 * 1024 * 1024 + 77;  // spans several generation blocks
// Given both to the site and to stream_bytes(), so the expected bytes are generated by the test
// and not stored.
constexpr uint32_t kSeed = 11;
// Has to stay above kRangeCases, whose initialisers use it: objects in one source file are
// initialised from top to bottom.
const std::string S = std::to_string(kSize);

// One request and the answer it should get. The fields first and count give the slice of the
// stream expected as the body, so a 416 has a count of 0 and an ignored range has the whole
// stream.
struct RangeCase {
  const char* name;
  bool honour;
  std::string range;  // Range header value, empty: none
  long status;
  int64_t first;
  int64_t count;
  std::string content_range;  // expected Content-Range, empty: must be absent
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failures instead of a dump of its bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

// kSize is 3145805, so the last valid position is 3145804. An upper bound beyond that is lowered
// to it: "bytes=3144805-3145805" gives 1000 bytes, not 1001. A start at or beyond the size has
// nothing to lower and gives 416, while a reversed or a multiple range counts as no range and
// gives 200.
const RangeCase kRangeCases[] = {
    {"no_range", true, "", 200, 0, kSize, ""},
    {"first_bytes", true, "bytes=0-99", 206, 0, 100, "bytes 0-99/" + S},
    {"unaligned_middle", true, "bytes=1000003-2000004", 206, 1000003, 1000002, "bytes 1000003-2000004/" + S},
    {"upper_bound_equal_to_size", true, "bytes=" + std::to_string(kSize - 1000) + "-" + S, 206, kSize - 1000, 1000,
     "bytes " + std::to_string(kSize - 1000) + "-" + std::to_string(kSize - 1) + "/" + S},
    {"upper_bound_far_beyond", true, "bytes=10-" + std::to_string(kSize * 2), 206, 10, kSize - 10,
     "bytes 10-" + std::to_string(kSize - 1) + "/" + S},
    {"open_ended", true, "bytes=" + std::to_string(kSize - 5) + "-", 206, kSize - 5, 5,
     "bytes " + std::to_string(kSize - 5) + "-" + std::to_string(kSize - 1) + "/" + S},
    {"whole_as_range", true, "bytes=0-", 206, 0, kSize, "bytes 0-" + std::to_string(kSize - 1) + "/" + S},
    {"suffix", true, "bytes=-10", 206, kSize - 10, 10,
     "bytes " + std::to_string(kSize - 10) + "-" + std::to_string(kSize - 1) + "/" + S},
    {"last_byte", true, "bytes=" + std::to_string(kSize - 1) + "-" + std::to_string(kSize - 1), 206, kSize - 1, 1,
     "bytes " + std::to_string(kSize - 1) + "-" + std::to_string(kSize - 1) + "/" + S},
    {"start_at_size", true, "bytes=" + S + "-", 416, 0, 0, "bytes */" + S},
    {"start_beyond_size", true, "bytes=" + std::to_string(kSize + 10) + "-" + std::to_string(kSize + 20), 416, 0, 0,
     "bytes */" + S},
    {"reversed_is_ignored", true, "bytes=50-10", 200, 0, kSize, ""},
    {"several_ranges_are_ignored", true, "bytes=0-9,20-29", 200, 0, kSize, ""},
    {"not_honoured", false, "bytes=0-99", 200, 0, kSize, ""},
    {"not_honoured_reversed", false, "bytes=50-10", 200, 0, kSize, ""},
    {"not_honoured_beyond_end", false, "bytes=" + S + "-", 200, 0, kSize, ""},
};

// The bool in the tuple is the content_length option: every range case runs both with a known
// length and chunked.
class RangeTest : public SiteTest, public ::testing::WithParamInterface<std::tuple<RangeCase, bool>> {};

TEST_P(RangeTest, AnswersWithTheRightStatusHeadersAndBytes) {
  const auto& [c, content_length] = GetParam();
  StreamOptions options;
  options.seed = kSeed;
  options.honour_range = c.honour;
  options.content_length = content_length;
  site.add_stream("/v.mp4", kSize, options);

  // An empty range has to mean no header at all; an empty Range header would be a different
  // request.
  const Answer a = c.range.empty() ? get(url("/v.mp4")) : get(url("/v.mp4"), {"Range: " + c.range});
  ASSERT_EQ(a.result, CURLE_OK);
  EXPECT_EQ(a.status, c.status);
  EXPECT_TRUE(same_bytes(a.body, stream_bytes(kSeed, c.first, c.count)));
  // Checked apart from the value below, since header() would return the same empty string for a
  // header that is present but blank.
  EXPECT_EQ(a.has("Content-Range"), !c.content_range.empty());
  EXPECT_EQ(a.header("Content-Range"), c.content_range);
  EXPECT_EQ(a.header("Accept-Ranges"), c.honour ? "bytes" : "none");
  // A 416 has no body to send in chunks, so its length is 0 whichever way the stream is set up.
  if (c.status == 416) {
    EXPECT_EQ(a.header("Content-Length"), "0");
  } else if (content_length) {
    EXPECT_EQ(a.header("Content-Length"), std::to_string(c.count));
    EXPECT_FALSE(a.has("Transfer-Encoding"));
  } else {
    // In HTTP/1.1 chunked framing takes the place of the length, so exactly one of the two headers
    // may appear.
    EXPECT_FALSE(a.has("Content-Length"));
    EXPECT_EQ(a.header("Transfer-Encoding"), "chunked");
  }
}

// The 16 cases times two framings make 32 tests.
INSTANTIATE_TEST_SUITE_P(Ranges, RangeTest, ::testing::Combine(::testing::ValuesIn(kRangeCases), ::testing::Bool()),
                         [](const auto& info) {
                           // The names have to be unique, and GoogleTest takes only letters,
                           // digits and underscores in them, so the case names keep to that as
                           // well.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_with_length" : "_chunked");
                         });

// A file's route serves the file's own bytes with a stream's behaviours: its ranges, its type, its
// cut; past the file's end nothing but the announced bytes.
TEST_F(SiteTest, AFileRouteServesTheFileWithAStreamsBehaviours) {
  zephyra::testing::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((static_cast<int64_t>(i) * 7919) >> 3));
  std::ofstream(dir.file("clip.ts"), std::ios::binary) << bytes;
  StreamOptions options;
  options.content_type = "video/mp2t";
  ASSERT_TRUE(site.add_file("/clip.ts", dir.file("clip.ts"), options));
  options.cut_after = 1000;
  ASSERT_TRUE(site.add_file("/cut.ts", dir.file("clip.ts"), options));
  EXPECT_FALSE(site.add_file("/missing.ts", dir.file("missing.ts")));

  const Answer whole = get(url("/clip.ts"));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("Content-Type"), "video/mp2t");
  EXPECT_TRUE(same_bytes(whole.body, bytes));
  const Answer part = get(url("/clip.ts"), {"Range: bytes=100000-"});
  EXPECT_EQ(part.status, 206);
  EXPECT_TRUE(same_bytes(part.body, bytes.substr(100000)));
  const Answer cut = get(url("/cut.ts"));
  EXPECT_NE(cut.result, CURLE_OK);
  EXPECT_TRUE(same_bytes(cut.body, bytes.substr(0, 1000)));
  EXPECT_EQ(get(url("/missing.ts")).status, 404);
}

// A HEAD gives the headers of the GET without its body, also for sizes past 4 GiB.
TEST_F(SiteTest, HeadAndRangesOfAStreamPastFourGiB) {
  // 5368709123 bytes. The cast comes before the shift because 5 << 30 doesn't fit in an int. A
  // size squeezed into 32 bits would show up as 1073741827.
  constexpr int64_t big = (int64_t{5} << 30) + 3;
  site.add_stream("/big", big, StreamOptions{.seed = 8});

  const Answer h = fetch(Ask{.url = url("/big"), .headers = {}, .head = true});
  ASSERT_EQ(h.result, CURLE_OK);
  EXPECT_EQ(h.status, 200);
  EXPECT_EQ(h.header("Content-Length"), std::to_string(big));
  EXPECT_EQ(h.body, "");

  // The upper bound is one past the last byte, so it is lowered to big - 1 and the answer holds
  // 100 bytes.
  const Answer tail = get(url("/big"), {"Range: bytes=" + std::to_string(big - 100) + "-" + std::to_string(big)});
  ASSERT_EQ(tail.result, CURLE_OK);
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.header("Content-Range"),
            "bytes " + std::to_string(big - 100) + "-" + std::to_string(big - 1) + "/" + std::to_string(big));
  EXPECT_TRUE(same_bytes(tail.body, stream_bytes(8, big - 100, 100)));
}

// ---- cut connections and drips --------------------------------------------------------

struct CutCase {
  // Names the test as well, so it must be unique and made of letters, digits and underscores.
  const char* name;
  bool content_length;
  std::string range;
  int64_t size;
  // Counted in body bytes from the start of the answer, not of the stream: with "bytes=500-" and a
  // cut after 100 the client gets bytes 500 to 599.
  int64_t cut_after;
  int64_t first;       // first byte of the answer
  int64_t delivered;   // bytes the client gets
  // Whether libcurl must report an error. It is false where the cut lies at or past the end, since
  // the answer is then complete.
  bool broken;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// The cases "one_byte_short" and "at_the_end_is_complete" differ by a single byte in cut_after,
// 4999 against 5000 of 5000, and so pin down where an answer stops being broken.
const CutCase kCutCases[] = {
    {"nothing_with_length", true, "", 100000, 0, 0, 0, true},
    {"nothing_chunked", false, "", 100000, 0, 0, 0, true},
    {"early_with_length", true, "", 100000, 1000, 0, 1000, true},
    {"early_chunked", false, "", 100000, 1000, 0, 1000, true},
    {"after_several_blocks", true, "", 2000000, 600001, 0, 600001, true},
    {"inside_a_range", true, "bytes=500-", 100000, 100, 500, 100, true},
    {"inside_a_chunked_range", false, "bytes=500-", 100000, 100, 500, 100, true},
    {"one_byte_short", true, "", 5000, 4999, 0, 4999, true},
    {"at_the_end_is_complete", true, "", 5000, 5000, 0, 5000, false},
    {"past_the_end_is_complete", false, "", 5000, 9000, 0, 5000, false},
};

class CutTest : public SiteTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, DeliversExactlyTheBytesBeforeTheCut) {
  const CutCase& c = GetParam();
  StreamOptions options;
  options.seed = 21;
  options.content_length = c.content_length;
  options.cut_after = c.cut_after;
  site.add_stream("/cut", c.size, options);

  const Answer a = c.range.empty() ? get(url("/cut")) : get(url("/cut"), {"Range: " + c.range});
  // libcurl can tell a cut in both framings: fewer bytes than Content-Length promised, or a
  // chunked body without its last chunk.
  EXPECT_EQ(a.result != CURLE_OK, c.broken) << curl_easy_strerror(a.result);
  // The status goes out before the body, so a cut leaves it as it was, even when no body byte
  // follows.
  EXPECT_EQ(a.status, c.range.empty() ? 200 : 206);
  if (c.content_length) {
    // The difference is right only because each range in the table runs to the end of the stream:
    // 100000 - 500 gives 99500.
    EXPECT_EQ(a.header("Content-Length"), std::to_string(c.size - c.first));  // the full length is promised
  }
  EXPECT_TRUE(same_bytes(a.body, stream_bytes(21, c.first, c.delivered)));
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutTest, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Cut once" and "500 once": the fault hits the first answers only, whatever they ask for.
TEST_F(SiteTest, FaultsLimitedToTheFirstAnswersLeaveTheLaterOnesWhole) {
  // A cut_after of -1 marks a row whose fault is the status and not a cut. The order of answers is
  // whole_first good ones, then faulty_answers bad ones, then good ones again.
  struct Row {
    const char* name;
    int64_t cut_after;
    int status;
    int faulty_answers;
    int whole_first;
  } rows[] = {
      {"cut_once", 700, 200, 1, 0},
      {"500_once", -1, 500, 1, 0},
      {"cut_twice", 700, 200, 2, 0},
      {"500_once_after_a_probe", -1, 500, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StreamOptions options{.seed = 9, .cut_after = row.cut_after, .status = row.status,
                          .faulty_answers = row.faulty_answers, .whole_answers_first = row.whole_first};
    site.add_stream("/once", 5000, options);  // a new route starts its count again
    // These answers come before the faults and must not use them up.
    for (int answer = 0; answer < row.whole_first; ++answer) EXPECT_EQ(get(url("/once")).status, 200);
    for (int answer = 0; answer < row.faulty_answers; ++answer) {
      // Sent with a range, while the good answers around it are asked for without one, to show
      // that faults are counted by answer and not by what is requested.
      const Answer bad = get(url("/once"), {"Range: bytes=100-"});
      // A cut answer still honours the range and says 206, whereas an error status replaces the
      // answer altogether.
      EXPECT_EQ(bad.status, row.status == 200 ? 206 : row.status);
      if (row.cut_after >= 0) {
        EXPECT_NE(bad.result, CURLE_OK);
        // The 700 bytes before the cut start at the range's first byte, so they are bytes 100 to
        // 799 of the stream.
        EXPECT_TRUE(same_bytes(bad.body, stream_bytes(9, 100, row.cut_after)));
      }
    }
    const Answer whole = get(url("/once"));
    EXPECT_EQ(whole.result, CURLE_OK);
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(same_bytes(whole.body, stream_bytes(9, 0, 5000)));
    // A range works again too once the faults are spent.
    EXPECT_EQ(get(url("/once"), {"Range: bytes=4000-"}).status, 206);
  }
}

TEST_F(SiteTest, DripDeliversTheWholeStream) {
  for (bool content_length : {true, false}) {
    StreamOptions options;
    options.seed = 5;
    options.content_length = content_length;
    options.drip_bytes_per_second = 20000;
    site.add_stream("/drip", 3001, options);
    // The range leaves 2001 of the 3001 bytes, about a tenth of a second at this rate, so the drip
    // is exercised without slowing the suite.
    const Answer a = get(url("/drip"), {"Range: bytes=1000-"});
    ASSERT_EQ(a.result, CURLE_OK);
    EXPECT_EQ(a.status, 206);
    EXPECT_TRUE(same_bytes(a.body, stream_bytes(5, 1000, 2001)));
  }
}

// ---- pages, redirects, errors ---------------------------------------------------------

struct RedirectCase {
  const char* name;
  std::string location;  // "{base}" stands for the site's own address
  int status;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

// The site's port is known only once it has started, long after this table is built, hence the
// placeholder in the absolute cases.
const RedirectCase kRedirectCases[] = {
    {"relative_302", "/target", 302},
    {"absolute_301", "{base}/target", 301},
    {"relative_with_query_303", "/target?from=r", 303},
    {"absolute_307", "{base}/target", 307},
};

class RedirectTest : public SiteTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, SendsLocationAndCanBeFollowed) {
  const RedirectCase& c = GetParam();
  std::string location = c.location;
  // The placeholder is six characters long, so substr(6) keeps the path after it.
  if (location.rfind("{base}", 0) == 0) location = site.base_url() + location.substr(6);
  site.add_redirect("/from", location, c.status);
  site.add_page("/target", "<html>target</html>");

  const Answer once = get(url("/from"));
  ASSERT_EQ(once.result, CURLE_OK);
  EXPECT_EQ(once.status, c.status);
  EXPECT_EQ(once.header("Location"), location);

  // The status and headers are those of the page at the end, because on_header drops the
  // redirect's headers when the next status line arrives.
  const Answer followed = fetch(Ask{.url = url("/from"), .headers = {}, .head = false, .follow = true});
  ASSERT_EQ(followed.result, CURLE_OK);
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "<html>target</html>");
  // Exactly one: the first request stopped at the redirect. The target with "?from=r" counts too,
  // as a path without a query matches requests with any query.
  EXPECT_EQ(site.requests_for("/target").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Redirects, RedirectTest, ::testing::ValuesIn(kRedirectCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  int status;
  std::string body;
  std::string range;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

const ErrorCase kErrorCases[] = {
    {"not_found", 404, "<html>404 Not Found</html>", ""},
    {"forbidden", 403, "<html>403 Forbidden</html>", ""},
    {"server_error", 500, "<html>500 Internal Server Error</html>", ""},
    {"unavailable_with_range", 503, "<html>503 Service Unavailable</html>", "bytes=0-3"},
    {"too_many_requests", 429, "<html>429 Too Many Requests</html>", ""},
};

class ErrorStreamTest : public SiteTest, public ::testing::WithParamInterface<ErrorCase> {};

// An error status overrides the stream and its options: the body is a short HTML page with its own
// length, and a Range header sent along has no effect on it.
TEST_P(ErrorStreamTest, AnswersAnErrorPageInsteadOfTheStream) {
  const ErrorCase& c = GetParam();
  StreamOptions options;
  options.status = c.status;
  options.content_length = false;  // the error page has its length all the same
  site.add_stream("/e.mp4", 100000, options);

  const Answer a = c.range.empty() ? get(url("/e.mp4")) : get(url("/e.mp4"), {"Range: " + c.range});
  ASSERT_EQ(a.result, CURLE_OK);
  EXPECT_EQ(a.status, c.status);
  EXPECT_EQ(a.body, c.body);
  EXPECT_EQ(a.header("Content-Length"), std::to_string(c.body.size()));
  // Only the start is compared, so a charset after the type is allowed.
  EXPECT_EQ(a.header("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_FALSE(a.has("Content-Range"));
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrorStreamTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pages: own status and type, Range ignored, no compression; routes matched on the whole
// target first, then on the path; routes added while serving and replaced.
TEST_F(SiteTest, RoutesPagesByTargetThenPath) {
  site.add_page("/watch", "<p>any video</p>");
  site.add_page("/watch?v=a", "<p>video a</p>");
  site.add_page("/gone", "gone for good", 410, "text/plain");

  // A request and the whole answer expected for it; the headers are the ones the client sends.
  struct Expect {
    std::string target;
    std::vector<std::string> headers;
    long status;
    std::string body;
    std::string type;
  };
  // "/watch?v=a" has a route of its own, while "/watch?v=b" falls back to the path "/watch". The
  // fallback drops the query only, never a path segment, so "/watch/a" is a 404.
  const Expect table[] = {
      {"/watch?v=a", {}, 200, "<p>video a</p>", "text/html; charset=utf-8"},
      {"/watch?v=b", {}, 200, "<p>any video</p>", "text/html; charset=utf-8"},
      {"/watch", {"Range: bytes=3-5", "Accept-Encoding: gzip"}, 200, "<p>any video</p>", "text/html; charset=utf-8"},
      {"/gone", {}, 410, "gone for good", "text/plain"},
      {"/gone?x=1", {}, 410, "gone for good", "text/plain"},
      {"/nowhere", {}, 404, "<html>404 Not Found</html>", "text/html; charset=utf-8"},
      {"/watch/a", {}, 404, "<html>404 Not Found</html>", "text/html; charset=utf-8"},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.target);
    const Answer a = get(url(e.target), e.headers);
    ASSERT_EQ(a.result, CURLE_OK);
    EXPECT_EQ(a.status, e.status);
    EXPECT_EQ(a.body, e.body);
    EXPECT_EQ(a.header("Content-Type"), e.type);
    EXPECT_EQ(a.header("Content-Length"), std::to_string(e.body.size()));
    EXPECT_FALSE(a.has("Content-Encoding"));
  }

  // Asked for below with v=c, because v=a would still find its own route and not show the
  // replacement.
  site.add_page("/watch", "<p>replaced</p>");
  site.add_page("/late", "<p>late</p>");
  EXPECT_EQ(get(url("/watch?v=c")).body, "<p>replaced</p>");
  EXPECT_EQ(get(url("/late")).body, "<p>late</p>");
}

// ---- the record of requests -----------------------------------------------------------

TEST_F(SiteTest, RecordsEveryRequestWithItsHeaders) {
  // The six requests run one after the other, so their places in the record are fixed and the
  // checks below can go by index.
  site.add_page("/watch", "x");
  StreamOptions options;
  options.cut_after = 10;
  site.add_stream("/v", 1000, options);

  get(url("/watch?v=1&t=2"), {"X-Custom-Header: Value 1", "Cookie: a=b", "User-Agent: Zephyra-Test"});
  fetch(Ask{.url = url("/watch"), .headers = {}, .head = true});
  get(url("/v"), {"Range: bytes=9-5"});      // a range httplib itself can't parse
  get(url("/v"), {"Range: bytes=5000-"});    // 416
  get(url("/v"), {"Range: bytes=0-99"});     // cut after 10 bytes
  get(url("/missing"), {"Referer: /watch"});

  const auto all = site.requests();
  // Refused, cut and unknown requests count as well: the record holds what was asked, not what was
  // served.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].method, "GET");
  EXPECT_EQ(all[0].target, "/watch?v=1&t=2");
  EXPECT_EQ(all[0].header("X-Custom-Header"), "Value 1");
  EXPECT_EQ(all[0].header("x-custom-header"), "Value 1");
  EXPECT_EQ(all[0].header("COOKIE"), "a=b");
  EXPECT_EQ(all[0].header("user-agent"), "Zephyra-Test");
  EXPECT_EQ(all[0].header("Host"), "127.0.0.1:" + std::to_string(site.port()));
  EXPECT_EQ(all[0].header("Range"), "");
  EXPECT_EQ(all[0].headers.count("X-Custom-Header"), 1u);  // the name as sent
  for (const auto& r : all) {
    EXPECT_EQ(r.header("REMOTE_ADDR"), "") << "httplib's own fields are not headers the client sent";
    EXPECT_EQ(r.header("LOCAL_PORT"), "");
  }
  EXPECT_EQ(all[1].method, "HEAD");
  EXPECT_EQ(all[1].target, "/watch");
  EXPECT_EQ(all[2].header("range"), "bytes=9-5");
  EXPECT_EQ(all[3].header("Range"), "bytes=5000-");
  EXPECT_EQ(all[4].header("Range"), "bytes=0-99");
  EXPECT_EQ(all[5].target, "/missing");
  EXPECT_EQ(all[5].header("Referer"), "/watch");

  // A path alone matches whatever the query, here the GET with "?v=1&t=2" and the HEAD. A target
  // with a query matches only itself, so "?v=9" finds nothing.
  EXPECT_EQ(site.requests_for("/watch").size(), 2u);
  EXPECT_EQ(site.requests_for("/watch?v=1&t=2").size(), 1u);
  EXPECT_EQ(site.requests_for("/watch?v=9").size(), 0u);
  EXPECT_EQ(site.requests_for("/v").size(), 3u);
  EXPECT_EQ(site.requests_for("/missing").size(), 1u);

  site.clear_requests();
  EXPECT_TRUE(site.requests().empty());
  get(url("/watch"));
  EXPECT_EQ(site.requests().size(), 1u);
}

// ---- lifecycle ------------------------------------------------------------------------

TEST(DemoSiteLifecycle, PortsRestartAndConflicts) {
  // port() is 0 whenever the site isn't serving, before the first start as well as after stop().
  DemoSite first;
  EXPECT_EQ(first.port(), 0);
  ASSERT_TRUE(first.start());
  const int port = first.port();
  EXPECT_GT(port, 0);
  EXPECT_EQ(first.base_url(), "http://127.0.0.1:" + std::to_string(port));
  EXPECT_FALSE(first.start()) << "already serving";

  DemoSite second;
  EXPECT_FALSE(second.start(port)) << "the port is taken";
  first.stop();
  EXPECT_EQ(first.port(), 0);
  first.stop();  // twice is harmless

  // The same object that failed to start above can be started later, and the port that first gave
  // up can be taken at once.
  ASSERT_TRUE(second.start(port));
  EXPECT_EQ(second.port(), port);
  second.add_page("/p", "second");
  EXPECT_EQ(get(second.base_url() + "/p").body, "second");

  // Routes and the record survive a restart.
  first.add_page("/p", "first");
  // No port is given, since second still holds the old one.
  ASSERT_TRUE(first.start());
  EXPECT_EQ(get(first.base_url() + "/p").body, "first");
  first.stop();
  ASSERT_TRUE(first.start());
  EXPECT_EQ(get(first.base_url() + "/p").body, "first");
  // One request before the restart and one after it.
  EXPECT_EQ(first.requests_for("/p").size(), 2u);
}

// A bare socket, because the stop tests need a client that holds its connection open and stops
// reading, which fetch() can't do. Returns -1 when nothing accepts; otherwise the caller has to
// close the descriptor.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes; the count of bytes read.
int64_t drain(int fd) {
  int64_t total = 0;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // 0 is an orderly close and a negative value an error such as a reset. Both mean that the peer
    // is gone, and a server closing with unsent data may cause either.
    if (n <= 0) return total;
    total += n;
  }
}

struct StopCase {
  const char* name;
  std::string path;
  int64_t read_first;  // bytes the client reads before the stop, then it stops reading
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Each case leaves the server waiting in a different place, which stop() has to get it out of.
const StopCase kStopCases[] = {
    {"idle_keep_alive_connection", "/page", 1},       // the whole small answer, then idle
    {"client_not_reading_a_huge_stream", "/huge", 1},  // the server blocks in send
    {"drip_asleep", "/slow", 1},                       // the server sleeps between pieces
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

// stop() returns while connections are open in each of these states, and closes them.
TEST_P(StopTest, ClosesOpenConnections) {
  const StopCase& c = GetParam();
  DemoSite site;
  site.add_page("/page", "p");
  // 1 TiB, far more than the socket buffers hold, so the server can't finish sending to a client
  // that doesn't read.
  site.add_stream("/huge", int64_t{1} << 40);
  StreamOptions slow;
  // At 10 bytes a second the 1 MiB stream would take about 29 hours, so the stop is sure to come
  // in the middle of it.
  slow.drip_bytes_per_second = 10;
  site.add_stream("/slow", 1 << 20, slow);
  ASSERT_TRUE(site.start());

  const int fd = connect_to(site.port());
  ASSERT_GE(fd, 0);
  // HTTP/1.1 keeps a connection open unless told otherwise, which is what leaves the small page's
  // connection idle after its answer.
  const std::string request = "GET " + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n";
  // MSG_NOSIGNAL turns a closed connection into an error from send() instead of a SIGPIPE that
  // would end the test program.
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  char first = 0;
  // One byte received proves that the answer has begun, so stop() meets the connection in the
  // state the case is about.
  ASSERT_EQ(::recv(fd, &first, 1, 0), 1);
  wait_for_request(site, c.path);

  site.stop();
  // Bytes already in the buffers may still arrive, so the count needn't be 0, but it must stay far
  // below the 1 TiB stream. With a connection left open, drain() would not return.
  EXPECT_LT(drain(fd), int64_t{1} << 30) << "the connection ended";
  ::close(fd);
  EXPECT_EQ(connect_to(site.port() == 0 ? 1 : site.port()), -1);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The answer and the thread are declared outside the inner block because they outlive the site,
// whose destructor runs at the block's end.
TEST(DemoSiteLifecycle, DestructorStopsADownloadInFlight) {
  Answer answer;
  std::thread client;
  {
    DemoSite site;
    StreamOptions slow;
    slow.seed = 3;
    // The full 100000 bytes would take 2000 seconds, so the download can't finish by itself before
    // the site goes.
    slow.drip_bytes_per_second = 50;
    site.add_stream("/slow", 100000, slow);
    ASSERT_TRUE(site.start());
    const std::string address = site.base_url() + "/slow";
    // The address is copied into the thread, as the string it comes from dies with the block while
    // the thread may still be running.
    client = std::thread([&answer, address] { answer = get(address); });
    // Without this wait the site could be gone before the client connected, and no download would
    // be in flight.
    wait_for_request(site, "/slow");
  }
  client.join();
  EXPECT_NE(answer.result, CURLE_OK);
  EXPECT_LT(answer.body.size(), 100000u);
  // How much arrived depends on timing, so the body is compared with a stream prefix of its own
  // length.
  EXPECT_TRUE(same_bytes(answer.body, stream_bytes(3, 0, static_cast<int64_t>(answer.body.size()))));
}

// Many clients at once while routes change and the record is read.
TEST_F(SiteTest, ServesConcurrentClients) {
  constexpr int64_t size = 2 * 1024 * 1024;
  StreamOptions options;
  options.seed = 77;
  site.add_stream("/c.mp4", size, options);

  constexpr int clients = 8;
  constexpr int parts = 4;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and lives until the joins.
    threads.emplace_back([&, t] {
      for (int p = 0; p < parts; ++p) {
        // Each part starts 65536 bytes after the one before, plus t to get off the even
        // boundaries: client 1, part 2 starts at 6 * 65536 + 1 = 393217. A range is up to 100001
        // bytes long, so neighbours overlap.
        const int64_t first = (t * parts + p) * (size / (clients * parts)) + t;
        // Only the last part meets the limit: client 7, part 3 starts at 2031623 and ends at
        // 2097151 instead of 2131623.
        const int64_t last = std::min(size - 1, first + 100000);
        // The query differs for each client, yet all of them reach the one stream route by its
        // path.
        const Answer a = get(url("/c.mp4?client=" + std::to_string(t)),
                             {"Range: bytes=" + std::to_string(first) + "-" + std::to_string(last)});
        if (a.result == CURLE_OK && a.status == 206 && a.body == stream_bytes(77, first, last - first + 1)) ++good;
      }
    });
  }
  // Runs while the clients are downloading, so route changes and reads of the record overlap with
  // requests being served.
  for (int i = 0; i < 50; ++i) {
    site.add_page("/page" + std::to_string(i), "x");
    (void)site.requests();
  }
  // Both counts below are final only once every client has finished.
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), clients * parts);
  EXPECT_EQ(site.requests_for("/c.mp4").size(), static_cast<size_t>(clients * parts));
}

}  // namespace
}  // namespace zephyra::demo

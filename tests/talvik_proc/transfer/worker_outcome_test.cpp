// Every way a run ends, against the behaviours a server shows.
#include <filesystem>
#include <optional>

#include "transfer_fixture.h"

namespace zephyra::testing {
namespace {

// What the output file holds when the run starts. Only nothing leaves it absent: stream_prefix
// with size 0 still writes an empty file, which is how the empty-file row gets its "bytes=0-"
// request.
enum class Before { nothing, stream_prefix, junk };
// What the test checks of the output file afterwards. whole_stream and prefix_only also pin the
// item's received count; untouched and absent look at the file alone.
enum class After { whole_stream, untouched, absent, prefix_only };

// Rows fill this by position, so the order of the fields matters. etag stands last with a default,
// so that rows without a validator can leave it out.
struct OutcomeCase {
  const char* name;
  int64_t size;
  demo::StreamOptions options;
  Before file_before;
  int64_t file_before_size;
  // An empty optional writes no sidecar at all, which differs from a sidecar whose first line is
  // unusable, such as "-".
  std::optional<std::string> sidecar_before;  // first line
  Status status;
  // When a resume is given up for a plain request within the same run, that plain request is the
  // last one, so the row expects an empty range.
  std::string range;  // the Range header of the last request, empty for none
  After file_after;
  std::optional<std::string> sidecar_after;   // first line, nullopt when there is no sidecar
  // The stream's ETag, also on the fifth line of the sidecar written before; empty for none.
  std::string etag = {};
};

// The seed is fixed at 7 because the tests compare the file with stream_bytes(7, ...). A cut of -1
// lets the stream run to its end.
demo::StreamOptions with(int status = 200, bool length = true, bool range = true,
                         int64_t cut = -1) {
  demo::StreamOptions o;
  o.seed = 7;
  o.status = status;
  o.content_length = length;
  o.honour_range = range;
  o.cut_after = cut;
  return o;
}

// Ranges follow from the bytes on disk. With an ETag the resume starts at the file's end: 1000
// held gives bytes=1000-. Without one it goes back 64 KiB to compare: 80000 - 65536 = 14464, and a
// file of 5000, shorter than that, starts at 0. A sidecar size that is -1, not a number or
// different from the server's ends with a plain request.
const OutcomeCase kCases[] = {
    {"fresh", 100000, with(), Before::nothing, 0, {}, Status::complete_new, "",
     After::whole_stream, "100000"},
    {"no Content-Length", 70000, with(200, false), Before::nothing, 0, {},
     Status::complete_new, "", After::whole_stream, "-1"},
    {"no Content-Length never resumes", 70000, with(200, false), Before::stream_prefix, 500,
     "-1", Status::complete_new, "", After::whole_stream, "-1"},
    {"resume", 5000, with(), Before::stream_prefix, 1000, "5000", Status::complete_new,
     "bytes=1000-", After::whole_stream, "5000", "\"v1\""},
    {"resume without validator asks again for the last bytes", 100000, with(),
     Before::stream_prefix, 80000, "100000", Status::complete_new, "bytes=14464-",
     After::whole_stream, "100000"},
    {"resume of an empty file", 5000, with(), Before::stream_prefix, 0, "5000",
     Status::complete_new, "bytes=0-", After::whole_stream, "5000"},
    {"already complete: 416", 5000, with(), Before::stream_prefix, 5000, "5000",
     Status::complete, "bytes=5000-", After::untouched, "5000", "\"v1\""},
    {"already complete without validator: the overlap matches", 5000, with(),
     Before::stream_prefix, 5000, "5000", Status::complete, "bytes=0-", After::untouched,
     "5000"},
    {"sidecar size differs", 5000, with(), Before::junk, 3000, "4000", Status::complete_new,
     "", After::whole_stream, "5000"},
    {"sidecar line not a number", 5000, with(), Before::junk, 3000, "-", Status::complete_new,
     "", After::whole_stream, "5000"},
    {"error page first", 5000, with(404), Before::nothing, 0, {}, Status::open_failed, "",
     After::absent, std::nullopt},
    // The one request of a resume is the ranged one (from 0: the overlap without a validator):
    // its error page leaves the file alone.
    {"error page keeps earlier bytes", 5000, with(500), Before::junk, 1000, "5000",
     Status::open_failed, "bytes=0-", After::untouched, "5000"},
    {"range ignored: restart from 0", 5000, with(200, true, false), Before::junk, 1000, "5000",
     Status::complete_new, "bytes=1000-", After::whole_stream, "5000", "\"v1\""},
    // The overlap (bytes=24464-) differs from the junk: a plain request starts again.
    {"other bytes under the old size: restart from 0", 100000, with(), Before::junk, 90000,
     "100000", Status::complete_new, "", After::whole_stream, "100000"},
    {"cut connection", 10000, with(200, true, true, 3000), Before::nothing, 0, {},
     Status::incomplete, "", After::prefix_only, "10000"},
    {"size 0 over an old file", 0, with(), Before::junk, 1000, {}, Status::complete, "",
     After::whole_stream, std::nullopt},
};

// The parameter is mixed in here rather than in TransferTest, because the TEST_F tests below use
// that fixture without one.
class WorkerOutcome : public TransferTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(WorkerOutcome, EndsAsExpected) {
  const OutcomeCase& c = GetParam();
  demo::StreamOptions options = c.options;
  // The site and the sidecar written below get the same tag, so in rows with an ETag the kept
  // validator is still current.
  options.etag = c.etag;
  site.add_stream("/v/clip", c.size, options);
  const std::string stream = demo::stream_bytes(7, 0, c.size);
  std::string before;
  if (c.file_before == Before::stream_prefix) before = stream.substr(0, c.file_before_size);
  if (c.file_before == Before::junk) before = std::string(c.file_before_size, 'j');
  if (c.file_before != Before::nothing) write_file(output(), before);
  // The size comes first and the validator fifth, with three filler lines between. Without an ETag
  // the fifth line is left out, not written empty.
  if (c.sidecar_before)
    write_file(sidecar(), *c.sidecar_before + "\r\nold\r\nold\r\nmp4\r\n" +
                              (c.etag.empty() ? "" : c.etag + "\r\n"));

  auto item = queue("/v/clip");
  run_once(item);

  EXPECT_EQ(item->status.load(), c.status);
  auto seen = site.requests_for("/v/clip");
  // Fatal, because back() and front() on an empty list are undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().header("Range"), c.range);
  // If-Range goes only with a ranged request. A resume without a validator sends Range alone, and
  // c.etag is then empty too.
  EXPECT_EQ(seen.back().header("If-Range"), c.range.empty() ? "" : c.etag);
  EXPECT_EQ(seen.front().header("User-Agent"), "IExplorer");
  EXPECT_FALSE(item->file_open.load());

  switch (c.file_after) {
    case After::whole_stream:
      // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary stream.
      EXPECT_TRUE(read_file(output()) == stream);
      EXPECT_EQ(item->received.load(), c.size);
      break;
    case After::untouched:
      EXPECT_TRUE(read_file(output()) == before);
      break;
    case After::absent:
      EXPECT_FALSE(std::filesystem::exists(output()));
      break;
    // A row using this needs a real cut_after, as it serves as the expected length: the cut at
    // 3000 of 10000 bytes must leave exactly the first 3000.
    case After::prefix_only:
      EXPECT_EQ(read_file(output()), stream.substr(0, c.options.cut_after));
      EXPECT_EQ(item->received.load(), c.options.cut_after);
      break;
  }
  if (c.sidecar_after) {
    std::string line = read_file(sidecar());
    EXPECT_EQ(line.substr(0, line.find("\r\n")), *c.sidecar_after);
  } else {
    EXPECT_FALSE(std::filesystem::exists(sidecar()));
  }
}

INSTANTIATE_TEST_SUITE_P(Server, WorkerOutcome, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest allows only letters, digits and underscores here, and
                           // names must stay unique after the change: "already complete: 416"
                           // becomes "already_complete__416". The cast keeps isalnum defined for
                           // negative chars.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The text is compared whole, so it also shows that no fifth line is written when the stream gives
// no validator.
TEST_F(TransferTest, SidecarHoldsSizePathNameAndExtension) {
  site.add_stream("/v/clip", 1234);
  auto item = queue("/v/clip");
  run_once(item);
  EXPECT_EQ(read_file(sidecar()), "1234\r\n" + output() + "\r\nclip.mp4\r\nmp4\r\n");
  EXPECT_EQ(item->total.load(), 1234);
}

// The status is no_source, not open_failed: an entry with nothing to fetch is told apart from one
// whose fetch failed.
TEST_F(TransferTest, ItemWithoutAddressMakesNoRequest) {
  ASSERT_EQ(table.add_download("", dir.path(), "clip", "mp4", "vid", 10), AddResult::added);
  auto item = table.at(0);
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::no_source);
  EXPECT_TRUE(site.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(sidecar()));
}

TEST_F(TransferTest, UnreachableAddressFailsWithoutFiles) {
  ASSERT_EQ(table.add_download("http://127.0.0.1:1/v", dir.path(), "clip", "mp4", "vid", 0),
            AddResult::added);
  auto item = table.at(0);
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::open_failed);
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_FALSE(std::filesystem::exists(sidecar()));
}

TEST_F(TransferTest, RedirectIsFollowedToTheStream) {
  site.add_stream("/v/real", 4096, with());
  site.add_redirect("/v/clip", "/v/real");
  auto item = queue("/v/clip");
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(7, 0, 4096));
}

// A connection that keeps breaking: every run resumes where the file ends, and the sum of the
// runs is the stream to the byte.
TEST_F(TransferTest, ResumesExactlyAcrossBrokenConnections) {
  // The cut counts the bytes of each answer, not the position in the stream. Runs end at 300000,
  // 600000 and 900000; the fourth needs only 100003 more, which is under the cut, and completes.
  constexpr int64_t kSize = 1000003;
  demo::StreamOptions cut = with(200, true, true, 300000);
  cut.etag = "\"v1\"";  // vouches for the bytes on disk: each resume starts at the file's end
  site.add_stream("/v/clip", kSize, cut);
  auto item = queue("/v/clip");
  std::vector<Status> outcomes;
  for (int run = 0; run < 4; ++run) {
    run_once(item);
    outcomes.push_back(item->status.load());
  }
  EXPECT_EQ(outcomes, (std::vector<Status>{Status::incomplete, Status::incomplete,
                                           Status::incomplete, Status::complete_new}));
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(7, 0, kSize));
  EXPECT_EQ(site.requests_for("/v/clip").back().header("Range"), "bytes=900000-");
}

// Sizes past 2 and 4 GiB resume like any other: the sidecar line and the file size are read
// whole. The partial file is sparse, so the test costs no disk.
TEST_F(TransferTest, ResumesPastFourGibibytesAtTheTrueSize) {
  // 3221225472 bytes, above the signed 32-bit maximum of 2147483647. The shift needs the 64-bit
  // operand, since a plain int would overflow.
  constexpr int64_t kHeld = int64_t{3} << 30;
  constexpr int64_t kSize = kHeld + 1000;
  demo::StreamOptions tagged = with();
  tagged.etag = "\"v1\"";  // without it, the zeros of the sparse file would not match the overlap
  site.add_stream("/v/clip", kSize, tagged);
  { std::ofstream(output(), std::ios::binary); }
  // resize_file needs an existing file, so the stream above creates an empty one and closes it at
  // the end of its block. The grown part reads as zeros.
  std::filesystem::resize_file(output(), kHeld);
  write_file(sidecar(), std::to_string(kSize) + "\r\nold\r\nold\r\nmp4\r\n\"v1\"\r\n");

  auto item = queue("/v/clip");
  run_once(item);

  EXPECT_EQ(site.requests_for("/v/clip").back().header("Range"),
            "bytes=" + std::to_string(kHeld) + "-");
  EXPECT_EQ(item->status.load(), Status::complete_new);
  // received includes the bytes already held, though this run fetches only the last 1000.
  EXPECT_EQ(item->received.load(), kSize);
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(output())), kSize);
  // Only the new tail is read back; loading the whole file would take 3 GiB of memory.
  std::ifstream in(output(), std::ios::binary);
  in.seekg(kHeld);
  std::string tail(1000, '\0');
  in.read(tail.data(), 1000);
  EXPECT_TRUE(tail == demo::stream_bytes(7, kHeld, 1000));
}

}  // namespace
}  // namespace zephyra::testing

// No failure called success, no mixed file, one writer per file: runs against a server that cuts
// streams, replaces them between runs, and a file another writer holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "platform/net/inet.h"
#include "support/wait.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/sidecar.h"
#include "transfer_fixture.h"

namespace zephyra::testing {
namespace {

constexpr int64_t kSize = 300000;

std::string first_line(const std::string& text) { return text.substr(0, text.find("\r\n")); }

class Integrity : public TransferTest {
 protected:
  // Queued with the size the resolver probed.
  std::shared_ptr<Tinetfile> queue_probed(int64_t probed) {
    EXPECT_EQ(table.add_download(site.base_url() + "/v/clip", dir.path(), "clip", "mp4", "vid", probed, "clip.mp4"),
              AddResult::added);
    return table.at(table.download_count() - 1);
  }

  // A run of a 400 KB stream dripping at 40 KB/s, under way once its first bytes are in.
  void start_slow_run(std::shared_ptr<Tinetfile>& item) {
    demo::StreamOptions slow;
    slow.seed = 3;
    slow.drip_bytes_per_second = 40000;
    site.add_stream("/v/clip", 400000, slow);
    item = queue("/v/clip");
    ASSERT_EQ(claim_and_start(item, start_worker), StartResult::started);
    ASSERT_TRUE(eventually([&] { return item->received.load() > 0; }));
  }
};

struct CutCase {
  const char* name;
  bool content_length;
  int64_t served;   // bytes the server has (it ends cleanly there when nothing cuts)
  int64_t cut_after;
  int64_t probed;
  std::string reason;  // what the item says afterwards
};

// A stream that ends short is incomplete however it ends: cut with or without a length, or a
// body without a length that ends cleanly before the size the resolver probed. A second run on
// a whole stream then resumes it to the byte.
TEST_F(Integrity, ShortStreamsEndIncompleteAndResume) {
  const CutCase cases[] = {
      {"cut, length given", true, kSize, 180000, 0, "connection cut at 180000 of 300000 bytes"},
      {"cut, no length", false, kSize, 180000, kSize, "connection cut at 180000 of 300000 bytes"},
      {"cut, no length, no probed size", false, kSize, 180000, 0,
       "connection cut at 180000 of an unknown number of bytes"},
      {"clean end short of the probed size", false, 180000, -1, kSize,
       "connection cut at 180000 of 300000 bytes"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    demo::StreamOptions o;
    o.seed = 7;
    o.content_length = c.content_length;
    o.cut_after = c.cut_after;
    site.add_stream("/v/clip", c.served, o);
    DownloadTable own;
    ASSERT_EQ(own.add_download(site.base_url() + "/v/clip", dir.path(), "clip", "mp4", "vid", c.probed, "clip.mp4"),
              AddResult::added);
    auto item = own.at(0);
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::incomplete);
    EXPECT_EQ(item->reason(), c.reason);
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(7, 0, 180000));
    const int64_t recorded = c.content_length ? kSize : c.probed > 0 ? c.probed : -1;
    EXPECT_EQ(first_line(read_file(sidecar())), std::to_string(recorded));
    if (recorded < 0) continue;  // nothing says how long the stream is: it starts afresh

    o.cut_after = -1;
    site.add_stream("/v/clip", kSize, o);
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::complete_new);
    EXPECT_EQ(item->reason(), "");
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(7, 0, kSize));
  }
}

struct ReplacedCase {
  const char* name;
  std::string old_etag, new_etag;
  std::string old_modified, new_modified;
  std::string resume_range;  // of the second run's last request
  bool ignores_if_range = false;  // the new version's server serves any range asked for
};

// Content replaced between runs, with the same size: whatever validators the server gives, the
// second run ends with the new bytes, never the old head with the new tail.
TEST_F(Integrity, ContentReplacedBetweenRunsEndsWithTheNewBytes) {
  const ReplacedCase cases[] = {
      // The one ranged request names the old version in If-Range: the site, holding a new one,
      // answers the whole stream, which starts the file afresh.
      {"new ETag", "\"a\"", "\"b\"", "", "", "bytes=150000-"},
      {"new Last-Modified", "", "", "Mon, 01 Jan 2024 00:00:00 GMT",
       "Tue, 02 Jan 2024 00:00:00 GMT", "bytes=150000-"},
      // A weak tag can't be used for If-Range: Last-Modified stands in.
      {"weak ETag, new Last-Modified", "W/\"a\"", "W/\"a\"", "Mon, 01 Jan 2024 00:00:00 GMT",
       "Tue, 02 Jan 2024 00:00:00 GMT", "bytes=150000-"},
      // No validator: the resume asks again for the last 64 KiB on disk, finds other bytes, and
      // starts again with a plain request.
      {"no validator", "", "", "", "", ""},
      // A cache that ignores If-Range answers the resume with a part of the new version: its
      // validator tells, and the file starts again with a plain request.
      {"If-Range ignored, new ETag", "\"a\"", "\"b\"", "", "", "", true},
      {"If-Range ignored, new Last-Modified", "", "", "Mon, 01 Jan 2024 00:00:00 GMT",
       "Tue, 02 Jan 2024 00:00:00 GMT", "", true},
  };
  for (const ReplacedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output());
    std::filesystem::remove(sidecar());
    demo::StreamOptions old_stream;
    old_stream.seed = 7;
    old_stream.cut_after = 150000;
    old_stream.etag = c.old_etag;
    old_stream.last_modified = c.old_modified;
    site.add_stream("/v/clip", kSize, old_stream);
    DownloadTable own;
    ASSERT_EQ(own.add_download(site.base_url() + "/v/clip", dir.path(), "clip", "mp4", "vid", kSize, "clip.mp4"),
              AddResult::added);
    auto item = own.at(0);
    run_once(item);
    ASSERT_EQ(item->status.load(), Status::incomplete);

    demo::StreamOptions new_stream;
    new_stream.seed = 8;
    new_stream.etag = c.new_etag;
    new_stream.last_modified = c.new_modified;
    new_stream.ignore_if_range = c.ignores_if_range;
    site.add_stream("/v/clip", kSize, new_stream);
    site.clear_requests();
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::complete_new);
    EXPECT_TRUE(read_file(output()) == demo::stream_bytes(8, 0, kSize));
    EXPECT_EQ(item->received.load(), kSize);
    EXPECT_EQ(item->reason(), "resource changed: started again from byte 0");
    EXPECT_EQ(site.requests_for("/v/clip").back().header("Range"), c.resume_range);
    const auto info = read_sidecar(sidecar());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->validator, c.new_etag.starts_with("W/") || c.new_etag.empty() ? c.new_modified
                                                                                   : c.new_etag);
  }
}

// The validator the sidecar kept goes with the resume as If-Range; the site, finding it current,
// keeps the range and the file grows from its end.
TEST_F(Integrity, ResumeSendsTheKeptValidatorAsIfRange) {
  demo::StreamOptions o;
  o.seed = 8;
  o.etag = "\"b\"";
  site.add_stream("/v/clip", kSize, o);
  write_file(output(), demo::stream_bytes(8, 0, 100000));
  write_file(sidecar(), "300000\r\nold\r\nold\r\nmp4\r\n\"b\"\r\n");
  auto item = queue_probed(kSize);
  run_once(item);
  EXPECT_EQ(item->status.load(), Status::complete_new);
  const auto last = site.requests_for("/v/clip").back();
  EXPECT_EQ(last.header("Range"), "bytes=100000-");
  EXPECT_EQ(last.header("If-Range"), "\"b\"");
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(8, 0, kSize));
}

// Another open file holds the lock (another program, or a run of a removed entry): the run ends
// open_failed and leaves the file and the sidecar as they were.
TEST_F(Integrity, AFileHeldByAnotherWriterIsLeftAlone) {
  site.add_stream("/v/clip", 5000);
  write_file(output(), "someone else's bytes");
  const int other = ::open(output().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  auto item = queue("/v/clip");
  run_once(item);
  ::close(other);
  EXPECT_EQ(item->status.load(), Status::open_failed);
  EXPECT_EQ(item->reason(), "name taken: another download writes this file");
  EXPECT_EQ(read_file(output()), "someone else's bytes");
  EXPECT_FALSE(std::filesystem::exists(sidecar()));
}

// An entry removed while its run goes on and the same video added again: two items, one file.
// The second run waits its turn rather than writing beside the first.
TEST_F(Integrity, TwoItemsOfOneFileNeverWriteAtOnce) {
  std::shared_ptr<Tinetfile> first;
  ASSERT_NO_FATAL_FAILURE(start_slow_run(first));
  ASSERT_TRUE(table.remove(0));

  DownloadTable again;
  // As the resolver does when the video's sidecar names its partial file.
  ASSERT_EQ(again.add_download(site.base_url() + "/v/clip", dir.path(), "clip", "mp4", "vid", 0,
                               "clip.mp4"),
            AddResult::added);
  auto second = again.at(0);
  run_once(second);
  EXPECT_EQ(second->status.load(), Status::open_failed);
  EXPECT_EQ(second->reason(), "name taken: another download writes this file");

  stop_transfer(*first);
  settle_stop(*first);
  ASSERT_TRUE(eventually([&] { return first.use_count() == 1; }));
  const int64_t held = static_cast<int64_t>(std::filesystem::file_size(output()));
  EXPECT_TRUE(read_file(output()) == demo::stream_bytes(3, 0, held));
}

// "dir", "dir/" and a symbolic link to it name one folder: the table keeps one item per file,
// so each later spelling gets the next numbered name.
TEST_F(Integrity, PathsAreComparedWithTheFolderResolved) {
  const std::string link = dir.file("link");
  std::filesystem::create_directory_symlink(dir.path(), link);
  ASSERT_EQ(table.add_download("http://a/1", dir.path(), "clip", "mp4", "v1", 0), AddResult::added);
  const std::pair<std::string, std::string> spellings[] = {
      {"trailing slash", dir.path() + "/"},
      {"symbolic link", link},
      {"dot segment", dir.path() + "/./"},
  };
  int n = 2;
  for (const auto& [name, folder] : spellings) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table.add_download("http://a/" + std::to_string(n), folder, "clip", "mp4", "v1", 0),
              AddResult::added);
    EXPECT_EQ(table.at(n - 1)->name, "clip (" + std::to_string(n) + ").mp4");
    ++n;
  }
  EXPECT_EQ(table.add_download("http://a/9", link, "other", "mp4", "v1", 0), AddResult::added);
}

// The window's stop never waits on the disk: with the run's write lock held, as a write stuck
// on a slow disk holds it, stop_transfer still returns, and once the write ends the run writes
// nothing more.
TEST_F(Integrity, StopDoesNotWaitForAWriteInProgress) {
  std::shared_ptr<Tinetfile> item;
  ASSERT_NO_FATAL_FAILURE(start_slow_run(item));

  std::unique_lock stuck(item->write_mutex);
  auto stopped = std::async(std::launch::async, [&] { stop_transfer(*item); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  settle_stop(*item);
  const int64_t received = item->received.load();
  stuck.unlock();
  stopped.get();
  ASSERT_TRUE(eventually([&] { return item.use_count() == 2; }));
  EXPECT_EQ(item->received.load(), received);
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(output())), received);
  EXPECT_EQ(item->status.load(), Status::idle);
}

// A failed run says why, in place of whatever an earlier run left.
TEST_F(Integrity, TheFailureReasonNamesTheCause) {
  site.add_stream("/v/clip", 5000);
  site.add_stream("/v/missing", 5000, [] {
    demo::StreamOptions o;
    o.status = 404;
    return o;
  }());
  site.add_redirect("/v/to-ftp", "ftp://127.0.0.1/v");
  const std::string file_folder = dir.file("plain");
  write_file(file_folder, "x");
  struct Row {
    const char* name;
    std::string route, folder, reason;
  } rows[] = {
      {"error page", "/v/missing", dir.path(), "HTTP 404"},
      {"save folder is a file", "/v/clip", file_folder, "the save folder is a file"},
      {"unreachable", "", dir.path(), "could not reach the server"},
      // Only a redirect is called one.
      {"a scheme not fetched", "htp:/127.0.0.1/v", dir.path(),
       "the address is not http or https: its scheme is not one we fetch"},
      {"redirected to ftp", "/v/to-ftp", dir.path(), "redirected to an address that is not http or https"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DownloadTable own;
    const std::string url = row.route.empty()         ? "http://127.0.0.1:1/v"
                            : row.route.front() == '/' ? site.base_url() + row.route
                                                       : row.route;
    ASSERT_EQ(own.add_download(url, row.folder, "clip", "mp4", "vid", 0, "clip.mp4"), AddResult::added);
    auto item = own.at(0);
    item->set_failure({.kind = FailureKind::system_error});  // left from before
    run_once(item);
    EXPECT_EQ(item->status.load(), Status::open_failed);
    EXPECT_EQ(item->reason(), row.reason);
  }
}

// Every wait is bounded: a page that trickles ends at the page limit, a stream that trickles
// below the low-speed limit ends incomplete. The limits are shortened here.
TEST_F(Integrity, TricklingAnswersEndAtTheirLimits) {
  const inet::Limits saved = inet::limits();
  inet::set_limits({2, 60, 1});  // 20 bytes/s is above the low-speed limit: the page limit ends it
  demo::StreamOptions drip;
  drip.drip_bytes_per_second = 20;
  site.add_stream("/page", 100000, drip);
  site.add_stream("/v/clip", 100000, drip);

  const std::string page = site.base_url() + "/page";
  EXPECT_LT(fetch_text(page).content.size(), 100000u);

  Tinetfile file;
  file.url = page;
  file.path = dir.file("page.bin");
  EXPECT_FALSE(fetch_file(file));  // cut short: not a whole file

  inet::set_limits({60, 1, 1000});
  auto item = queue_probed(100000);
  run_once(item);
  inet::set_limits(saved);
  EXPECT_EQ(item->status.load(), Status::incomplete);
  EXPECT_TRUE(item->reason().starts_with("connection cut at ")) << item->reason();
}

TEST(FileSize, FilesThatCantBeReadAreMinusOne) {
  TempDir dir;
  EXPECT_EQ(file_size(dir.path()), -1);
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(file_size(fifo), -1);
  const std::string locked = dir.file("locked");
  write_file(locked, "12345");
  EXPECT_EQ(file_size(locked), 5);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  if (::geteuid() != 0) {
    EXPECT_EQ(file_size(locked), -1);
    return;
  }
  // Root reads files of any mode: the check runs in a child that has given up root.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(!dropped ? 2 : file_size(locked) == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zephyra::testing

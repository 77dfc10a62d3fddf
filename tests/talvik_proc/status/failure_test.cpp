/*
 * Holds the failure texts and the errno mapping to fixed expectations. One table pairs Failure
 * values with the exact words describe() must give, and the first test walks it while collecting
 * the kinds it meets, so that the table's coverage can be counted. The second test goes the other
 * way, from an errno through file_failure() to a kind. Neither touches a network or a disk: the
 * failures are built by hand.
 */
#include "talvik_proc/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace zephyra {
namespace {

// Each kind with its English words. zephyra-cli's lines and JSON, the log and the history show
// them, and scripts read them: a changed word is a changed interface.
struct Row {
  Failure failure;
  // Compared whole, so punctuation and spacing count as much as the words.
  std::string words;
};

// Built on the first call and shared after that; callers get a const reference and can't alter it.
const std::vector<Row>& rows() {
  using K = FailureKind;
  // Each row sets just the fields its words depend on and leaves the rest at their defaults;
  // designators must keep the order in which Failure declares its fields. The first row is a
  // default Failure, which has no words. The sizes 3000000000 and 4294967296 don't fit a signed
  // 32-bit number, so a narrowed count would show, and a total of -1 must read as unknown. Kinds
  // that cover several errnos have a row for each wording.
  static const std::vector<Row> table = {
      {{}, ""},
      {{.kind = K::resource_changed}, "resource changed: started again from byte 0"},
      {{.kind = K::no_stream}, "no stream address"},
      {{.kind = K::unreachable}, "could not reach the server"},
      {{.kind = K::not_fetched}, "the address is not http or https: its scheme is not one we fetch"},
      {{.kind = K::network, .detail = "the server's name is unknown"}, "the server's name is unknown"},
      {{.kind = K::transport, .detail = "the proxy refused the connection"}, "the proxy refused the connection"},
      {{.kind = K::http_status, .http = 404}, "HTTP 404"},
      {{.kind = K::page_not_video}, "the server sent a page instead of the video"},
      {{.kind = K::wrong_part}, "the server sent another part of the video than asked for"},
      {{.kind = K::too_long, .total = 400000}, "the server sent more than the 400000 bytes announced"},
      {{.kind = K::cut_short, .received = 3000000000, .total = 4294967296},
       "connection cut at 3000000000 of 4294967296 bytes"},
      {{.kind = K::cut_short, .received = 10, .total = -1, .detail = "the server stopped answering"},
       "connection cut at 10 of an unknown number of bytes: the server stopped answering"},
      {{.kind = K::resume_unchecked}, "the stream ended before the resumed bytes could be compared"},
      {{.kind = K::file_in_use, .error = EWOULDBLOCK}, "name taken: another download writes this file"},
      {{.kind = K::disk_full, .error = ENOSPC}, "disk full"},
      {{.kind = K::disk_full, .error = EDQUOT}, "disk quota exceeded"},
      {{.kind = K::file_error, .error = ENOTDIR}, "the save folder is a file"},
      {{.kind = K::file_error, .error = ENOENT}, "the save folder is missing"},
      {{.kind = K::file_error, .error = EACCES}, "no permission to write the file"},
      {{.kind = K::file_error, .error = EPERM}, "no permission to write the file"},
      {{.kind = K::file_error, .error = EROFS}, "the save folder is read-only"},
      {{.kind = K::file_error, .error = ELOOP}, "the file's name is a link, which is not followed"},
      {{.kind = K::file_error, .error = EINVAL}, "the file's name is taken by something that is not a file"},
      {{.kind = K::file_error, .error = EIO}, "file error: Input/output error"},
      {{.kind = K::sidecar}, "could not write the sidecar file"},
      {{.kind = K::file_changed}, "the file changed on disk as the download went on"},
      {{.kind = K::file_position}, "could not position the file"},
      {{.kind = K::file_removed}, "the file was removed while it downloaded"},
      {{.kind = K::folder_lost, .error = EACCES}, "the save folder can no longer be read: no permission"},
      {{.kind = K::folder_lost, .error = ELOOP},
       "the save folder can no longer be reached: Too many levels of symbolic links"},
      {{.kind = K::system_error}, "the transfer failed: out of memory or a system error"},
      {{.kind = K::key_unavailable, .http = 403}, "the key can't be fetched: HTTP 403"},
      {{.kind = K::key_unavailable, .detail = "17 bytes, not 16"}, "the key can't be fetched: 17 bytes, not 16"},
      {{.kind = K::key_mismatch}, "the key does not decrypt the segment"},
      {{.kind = K::join_failed, .detail = "no audio stream"}, "the parts can't be joined: no audio stream"},
      // A part's failure names the part first, whatever its kind.
      {{.kind = K::http_status, .http = 404, .part = 4, .parts = 6}, "segment 4 of 6: HTTP 404"},
      {{.kind = K::cut_short, .received = 5, .total = 9, .part = 1, .parts = 2},
       "segment 1 of 2: connection cut at 5 of 9 bytes"},
  };
  return table;
}

TEST(Failure, EachKindHasItsEnglishWords) {
  // A set, as kinds such as file_error fill several rows but must count once. Comparing its size
  // with join_failed + 1 relies on the kinds being numbered from 0 without gaps, with join_failed
  // the highest; the default Failure's kind is one of those counted.
  std::set<FailureKind> seen;
  for (const Row& row : rows()) {
    // Names the row in a failure's output, since the same expectation runs for the whole table.
    SCOPED_TRACE(row.words);
    // EXPECT rather than ASSERT: one wrong wording doesn't hide the rows after it, and the count
    // below still sees their kinds.
    EXPECT_EQ(describe(row.failure), row.words);
    seen.insert(row.failure.kind);
  }
  // A kind added without a row here would go untested.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(FailureKind::join_failed) + 1);
}

// A file's errno picks the kind a reader branches on; the words stay those of the errno.
TEST(Failure, AFileErrorIsKindedByItsErrno) {
  struct Case {
    int error;
    // Two errnos share disk_full, and three with nothing else in common share file_error, so the
    // kind alone can't tell them apart.
    FailureKind kind;
  } cases[] = {
      {EWOULDBLOCK, FailureKind::file_in_use}, {ENOSPC, FailureKind::disk_full},
      {EDQUOT, FailureKind::disk_full},        {EROFS, FailureKind::file_error},
      {ENOENT, FailureKind::file_error},       {EIO, FailureKind::file_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Failure made = file_failure(c.error);
    EXPECT_EQ(made.kind, c.kind);
    // The errno has to survive beside the kind, because describe() needs it to choose the words:
    // EROFS and ENOENT are both file_error, yet one reads "the save folder is read-only" and the
    // other "the save folder is missing".
    EXPECT_EQ(made.error, c.error);
  }
}

}  // namespace
}  // namespace zephyra

#include "talvik_proc/status_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephyra {
namespace {

// Every status with its words and kinds. The words are what zephyra-cli's JSON, its terminal
// and the notifications show, and scripts read them: a changed one is a changed interface.
struct Row {
  Status status;
  std::string word;
  std::string phrase;
  std::string failure;
  bool active, request, complete, failed, ended;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {Status::queued, "queued", "queued", "", false, false, false, false, false},
      {Status::idle, "starting", "starting", "", true, false, false, false, false},
      {Status::receiving, "receiving", "receiving", "", true, false, false, false, false},
      {Status::complete_new, "complete", "download complete", "", false, false, true, false, true},
      {Status::complete, "complete", "complete", "", false, false, true, false, true},
      {Status::incomplete, "incomplete", "incomplete", "incomplete", false, false, false, true, true},
      {Status::no_source, "no_source", "no source", "no stream found", false, false, false, true, true},
      {Status::open_failed, "open_failed", "could not be opened", "the server refused the download",
       false, false, false, true, true},
      {Status::pause_request, "pausing", "pausing", "", false, true, false, false, false},
      {Status::delete_request, "deleting", "deleting", "", false, true, false, false, false},
      // A number no status names: words that say so, and no kind.
      {static_cast<Status>(42), "unknown", "unknown", "", false, false, false, false, false},
  };
  return table;
}

TEST(StatusWords, EachStatusHasItsWordsAndKinds) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(static_cast<int>(row.status));
    EXPECT_EQ(status_word(row.status), row.word);
    EXPECT_EQ(status_phrase(row.status), row.phrase);
    EXPECT_EQ(failure_words(row.status), row.failure);
    EXPECT_EQ(is_active(row.status), row.active);
    EXPECT_EQ(is_request(row.status), row.request);
    EXPECT_EQ(is_complete(row.status), row.complete);
    EXPECT_EQ(is_failed(row.status), row.failed);
    EXPECT_EQ(has_ended(row.status), row.ended);
  }
}

// Every failure gives words of its own, so a notification never tells an empty reason.
TEST(StatusWords, EveryFailureHasWords) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(is_failed(row.status), !std::string(failure_words(row.status)).empty());
  }
}

}  // namespace
}  // namespace zephyra

// Retries (the CLI's --retries, the window's `retries`): which endings are retried, the growing pauses, and the item queued again once its
// pause is over, on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "manager/retry_policy.h"

namespace zephyra {
namespace {

using std::chrono::seconds;

const Failure kCut{.kind = FailureKind::cut_short, .received = 1000, .total = 2000};

// The failure's kind decides, whatever the status says: a network that comes back or a server
// that recovers is worth another try; a refusal, an answer that is wrong and a disk that is full
// or can't be written give the same outcome again.
TEST(RetryPolicy, RetriesTroublesThatMayPassOnly) {
  using K = FailureKind;
  struct Row {
    const char* name;
    Status status;
    Failure failure;
    bool retried;
  } rows[] = {
      {"refused connection", Status::open_failed, {.kind = K::unreachable}, true},
      {"unknown name", Status::open_failed, {.kind = K::network, .detail = "the server's name is unknown"}, true},
      {"timeout", Status::open_failed, {.kind = K::network, .detail = "the server stopped answering"}, true},
      {"cut", Status::incomplete, {.kind = K::cut_short, .received = 10, .total = 20}, true},
      {"cut, resume unchecked", Status::incomplete, {.kind = K::resume_unchecked}, true},
      {"server error", Status::open_failed, {.kind = K::http_status, .http = 500}, true},
      {"server busy", Status::open_failed, {.kind = K::http_status, .http = 503}, true},
      {"too many requests", Status::open_failed, {.kind = K::http_status, .http = 429}, true},
      {"ended short, no fault named", Status::incomplete, {}, true},
      {"not found", Status::open_failed, {.kind = K::http_status, .http = 404}, false},
      {"forbidden", Status::open_failed, {.kind = K::http_status, .http = 403}, false},
      {"range refused", Status::open_failed, {.kind = K::http_status, .http = 416}, false},
      {"untrusted certificate", Status::open_failed, {.kind = K::transport, .detail = "certificate"}, false},
      {"disk full while writing", Status::incomplete, {.kind = K::disk_full, .error = ENOSPC}, false},
      {"quota while opening", Status::open_failed, {.kind = K::disk_full, .error = EDQUOT}, false},
      {"read-only folder", Status::open_failed, {.kind = K::file_error, .error = EROFS}, false},
      {"write error", Status::incomplete, {.kind = K::file_error, .error = EIO}, false},
      {"sidecar", Status::open_failed, {.kind = K::sidecar}, false},
      {"file in use", Status::open_failed, {.kind = K::file_in_use, .error = EWOULDBLOCK}, false},
      {"page, not a video", Status::open_failed, {.kind = K::page_not_video}, false},
      {"refused, no fault named", Status::open_failed, {}, false},
      {"no stream", Status::no_source, {.kind = K::no_stream}, false},
      {"complete after a cut", Status::complete_new, {.kind = K::cut_short}, false},
      {"receiving again", Status::receiving, {.kind = K::unreachable}, false},
      {"a segment cut", Status::incomplete, {.kind = K::cut_short, .part = 2, .parts = 6}, true},
      {"a segment not found", Status::open_failed, {.kind = K::http_status, .http = 404, .part = 4, .parts = 6}, false},
      {"a key unreachable", Status::incomplete, {.kind = K::key_unavailable, .detail = "connection cut", .part = 1, .parts = 6}, true},
      {"a key server busy", Status::incomplete, {.kind = K::key_unavailable, .http = 503, .part = 1, .parts = 6}, true},
      {"a key not found", Status::open_failed, {.kind = K::key_unavailable, .http = 404, .part = 1, .parts = 6}, false},
      {"a key that does not decrypt", Status::open_failed, {.kind = K::key_mismatch, .part = 1, .parts = 6}, false},
      {"parts that can't be joined", Status::incomplete, {.kind = K::join_failed, .detail = "no stream"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(worth_retrying(row.status, row.failure), row.retried);
  }
}

TEST(RetryPolicy, PausesTripleFromTwoSecondsUpToFiveMinutes) {
  const std::pair<int32_t, int64_t> rows[] = {{1, 2},   {2, 6},   {3, 18},  {4, 54},         {5, 162},
                                              {6, 300}, {7, 300}, {8, 300}, {1000000, 300}, {0, 2}};
  for (const auto& [attempt, pause] : rows) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(retry_pause(attempt), seconds(pause));
  }
  EXPECT_EQ(retry_pause(3, 0.01), std::chrono::milliseconds(180));
}

class Retries : public ::testing::Test {
 protected:
  std::shared_ptr<Tinetfile> item(Status status, Failure why) {
    auto i = std::make_shared<Tinetfile>();
    i->status = status;
    i->set_failure(std::move(why));
    items.push_back(i);
    return i;
  }
  RetryNow clock() {
    return [this] { return now; };
  }

  RetryClock::time_point now{};
  std::vector<std::shared_ptr<Tinetfile>> items;
};

TEST_F(Retries, QueuesAnIncompleteItemAgainAfterEachGrowingPauseUntilTheRetriesAreUsed) {
  RetryPolicy policy(3, clock());
  auto cut = item(Status::incomplete, kCut);
  const int64_t pauses[] = {2, 6, 18};
  for (int64_t attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const auto scheduled = policy.step(items);
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].attempt, attempt);
    EXPECT_EQ(scheduled[0].pause, seconds(pauses[attempt - 1]));
    EXPECT_TRUE(policy.waiting());
    now += scheduled[0].pause - std::chrono::milliseconds(1);
    EXPECT_TRUE(policy.step(items).empty());
    EXPECT_EQ(cut->status.load(), Status::incomplete);  // not before its time
    now += std::chrono::milliseconds(1);
    EXPECT_TRUE(policy.step(items).empty());
    EXPECT_EQ(cut->status.load(), Status::queued);
    EXPECT_FALSE(policy.waiting());
    cut->status = Status::receiving;  // the scheduler's new run...
    EXPECT_TRUE(policy.step(items).empty());
    cut->status = Status::incomplete;  // ...cut again
  }
  EXPECT_TRUE(policy.step(items).empty());  // all three used: the ending stands
  EXPECT_FALSE(policy.waiting());
  EXPECT_EQ(cut->status.load(), Status::incomplete);
}

TEST_F(Retries, LeavesRefusalsAndRunsWithoutRetriesAlone) {
  RetryPolicy off(0, clock());
  auto cut = item(Status::incomplete, kCut);
  EXPECT_TRUE(off.step(items).empty());
  EXPECT_FALSE(off.waiting());

  RetryPolicy policy(3, clock());
  items.clear();
  auto refused = item(Status::open_failed, {.kind = FailureKind::http_status, .http = 404});
  auto nothing = item(Status::no_source, {.kind = FailureKind::no_stream});
  auto busy = item(Status::open_failed, {.kind = FailureKind::http_status, .http = 502});
  const auto scheduled = policy.step(items);
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].item, busy);
  now += seconds(2);
  policy.step(items);
  EXPECT_EQ(refused->status.load(), Status::open_failed);
  EXPECT_EQ(nothing->status.load(), Status::no_source);
  EXPECT_EQ(busy->status.load(), Status::queued);
}

TEST_F(Retries, AnItemMovedByAnotherHandWhileItWaitsIsNotQueuedAgain) {
  RetryPolicy policy(3, clock());
  auto cut = item(Status::incomplete, kCut);
  ASSERT_EQ(policy.step(items).size(), 1u);
  cut->status = Status::idle;  // a start command gave it a run of its own meanwhile
  now += seconds(5);
  policy.step(items);
  EXPECT_EQ(cut->status.load(), Status::idle);
  EXPECT_FALSE(policy.waiting());
}

// The window asks what a row waits for, and a deleted row's retry must never fire.
TEST_F(Retries, TellsTheWaitingRetryAndForgetsAnItemThatLeftTheTable) {
  RetryPolicy policy(2, clock());
  auto cut = item(Status::incomplete, kCut);
  auto busy = item(Status::open_failed, {.kind = FailureKind::http_status, .http = 503});
  EXPECT_FALSE(policy.pending(cut).has_value());
  ASSERT_EQ(policy.step(items).size(), 2u);
  const auto waiting = policy.pending(cut);
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->attempt, 1);
  EXPECT_EQ(waiting->due, now + seconds(2));

  items.erase(items.begin());  // the user deleted `cut`
  policy.step(items);
  EXPECT_FALSE(policy.pending(cut).has_value());
  EXPECT_EQ(cut.use_count(), 1);  // let go
  now += seconds(2);
  policy.step(items);
  EXPECT_EQ(cut->status.load(), Status::incomplete);
  EXPECT_EQ(busy->status.load(), Status::queued);
  busy->status = Status::open_failed;  // the second run met the error again
  ASSERT_EQ(policy.step(items).size(), 1u);
  EXPECT_EQ(policy.pending(busy)->attempt, 2);
  EXPECT_EQ(policy.pending(busy)->due, now + seconds(6));
}

TEST_F(Retries, ACountChangedMeanwhileHoldsFromTheNextFailure) {
  const struct Row {
    int32_t retries;
    bool retried;
  } rows[] = {{0, false}, {1, false}, {2, true}, {-4, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.retries);
    items.clear();
    RetryPolicy policy(1, clock());
    auto cut = item(Status::incomplete, kCut);
    ASSERT_EQ(policy.step(items).size(), 1u);  // the first retry, by the count it had
    now += seconds(2);
    policy.step(items);
    ASSERT_EQ(cut->status.load(), Status::queued);
    cut->status = Status::incomplete;  // cut again
    policy.set_retries(row.retries);
    EXPECT_EQ(policy.step(items).size(), row.retried ? 1u : 0u);
    EXPECT_EQ(policy.retries(), std::max(row.retries, 0));
  }
}

// The run's loop sleeps until the earliest retry is due and steps again at once after one was
// queued: a wrong due time would leave a retry waiting for a wake that never comes.
TEST_F(Retries, TellsWhenTheEarliestRetryIsDueAndHowManyTheStepQueued) {
  RetryPolicy policy(3, clock());
  EXPECT_FALSE(policy.next_due());
  auto first = item(Status::incomplete, kCut);
  ASSERT_EQ(policy.step(items).size(), 1u);
  EXPECT_EQ(policy.next_due(), now + seconds(2));
  EXPECT_EQ(policy.requeued(), 0);
  now += seconds(1);
  auto second = item(Status::open_failed, {.kind = FailureKind::http_status, .http = 503});
  ASSERT_EQ(policy.step(items).size(), 1u);
  EXPECT_EQ(policy.next_due(), now + seconds(1));  // the first one's
  now += seconds(1);
  policy.step(items);
  EXPECT_EQ(policy.requeued(), 1);
  EXPECT_EQ(first->status.load(), Status::queued);
  EXPECT_EQ(policy.next_due(), now + seconds(1));  // now the second one's
  policy.step(items);
  EXPECT_EQ(policy.requeued(), 0);  // counted by the step that queued it only
  now += seconds(1);
  policy.step(items);
  EXPECT_EQ(policy.requeued(), 1);
  EXPECT_FALSE(policy.next_due());
}

// The site went away mid-transfer: the cut is retried, and so is the refused connection the
// retry meets while the site is still away, each with the longer pause, until it is back.
TEST_F(Retries, AnOutageThatOutlastsTheFirstPauseIsTriedAgain) {
  RetryPolicy policy(3, clock());
  auto video = item(Status::incomplete, kCut);
  ASSERT_EQ(policy.step(items).size(), 1u);
  now += seconds(2);
  policy.step(items);
  ASSERT_EQ(video->status.load(), Status::queued);
  video->status = Status::open_failed;  // the retry's run: nobody listens yet
  video->set_failure({.kind = FailureKind::unreachable});
  const auto scheduled = policy.step(items);
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].attempt, 2);
  EXPECT_EQ(scheduled[0].pause, seconds(6));
}

// The network came back: every retry that waits is due at once, the later ones too, and their
// count goes on; an item with no retry waiting is left alone.
TEST_F(Retries, DueNowQueuesEveryWaitingRetryAtTheNextStep) {
  RetryPolicy policy(3, clock());
  auto first = item(Status::incomplete, kCut);
  auto refused = item(Status::open_failed, {.kind = FailureKind::unreachable});
  auto final = item(Status::open_failed, {.kind = FailureKind::http_status, .http = 404});
  ASSERT_EQ(policy.step(items).size(), 2u);
  EXPECT_EQ(policy.due_now(), 2);
  EXPECT_EQ(policy.next_due(), now);
  policy.step(items);
  EXPECT_EQ(first->status.load(), Status::queued);
  EXPECT_EQ(refused->status.load(), Status::queued);
  EXPECT_EQ(final->status.load(), Status::open_failed);
  EXPECT_EQ(policy.requeued(), 2);
  EXPECT_EQ(policy.due_now(), 0);  // nothing waits

  first->status = Status::incomplete;  // cut again: the second try's pause, not the first's
  ASSERT_EQ(policy.step(items).size(), 1u);
  EXPECT_EQ(policy.pending(first)->attempt, 2);
  EXPECT_EQ(policy.pending(first)->due, now + seconds(6));
}

}  // namespace
}  // namespace zephyra

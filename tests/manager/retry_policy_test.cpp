// Retries (the CLI's --retries, the window's `retries`): which endings are retried, the growing pauses, and the item queued again once its
// pause is over, on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "manager/retry_policy.h"

namespace zephyra {
namespace {

using std::chrono::seconds;

TEST(RetryPolicy, RetriesPassingFaultsOnly) {
  struct Row {
    Status status;
    int32_t http;
    bool retried;
  } rows[] = {
      {Status::incomplete, 206, true},   // a cut connection
      {Status::incomplete, 0, true},     // a transport error before any answer
      {Status::open_failed, 500, true},  // the server's passing trouble
      {Status::open_failed, 503, true},
      {Status::open_failed, 599, true},
      {Status::open_failed, 404, false},  // a refusal stays one
      {Status::open_failed, 416, false},
      {Status::open_failed, 0, false},    // no answer at all, or a file we cannot write
      {Status::open_failed, 200, false},
      {Status::no_source, 0, false},
      {Status::complete, 200, false},
      {Status::complete_new, 206, false},
      {Status::receiving, 206, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    SCOPED_TRACE(row.http);
    EXPECT_EQ(worth_retrying(row.status, row.http), row.retried);
  }
}

TEST(RetryPolicy, PausesDoubleFromOneSecondUpToAMinute) {
  const std::pair<int32_t, int64_t> rows[] = {{1, 1},  {2, 2},  {3, 4},  {4, 8},        {5, 16},
                                              {6, 32}, {7, 60}, {8, 60}, {1000000, 60}, {0, 1}};
  for (const auto& [attempt, pause] : rows) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(retry_pause(attempt), seconds(pause));
  }
  EXPECT_EQ(retry_pause(3, 0.01), std::chrono::milliseconds(40));
}

class Retries : public ::testing::Test {
 protected:
  std::shared_ptr<Tinetfile> item(Status status, int32_t http) {
    auto i = std::make_shared<Tinetfile>();
    i->status = status;
    i->http_status = http;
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
  auto cut = item(Status::incomplete, 206);
  for (int64_t attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const auto scheduled = policy.step(items);
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].attempt, attempt);
    EXPECT_EQ(scheduled[0].pause, seconds(int64_t{1} << (attempt - 1)));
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
  auto cut = item(Status::incomplete, 206);
  EXPECT_TRUE(off.step(items).empty());
  EXPECT_FALSE(off.waiting());

  RetryPolicy policy(3, clock());
  items.clear();
  auto refused = item(Status::open_failed, 404);
  auto nothing = item(Status::no_source, 0);
  auto busy = item(Status::open_failed, 502);
  const auto scheduled = policy.step(items);
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].item, busy);
  now += seconds(1);
  policy.step(items);
  EXPECT_EQ(refused->status.load(), Status::open_failed);
  EXPECT_EQ(nothing->status.load(), Status::no_source);
  EXPECT_EQ(busy->status.load(), Status::queued);
}

TEST_F(Retries, AnItemMovedByAnotherHandWhileItWaitsIsNotQueuedAgain) {
  RetryPolicy policy(3, clock());
  auto cut = item(Status::incomplete, 206);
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
  auto cut = item(Status::incomplete, 206);
  auto busy = item(Status::open_failed, 503);
  EXPECT_FALSE(policy.pending(cut).has_value());
  ASSERT_EQ(policy.step(items).size(), 2u);
  const auto waiting = policy.pending(cut);
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->attempt, 1);
  EXPECT_EQ(waiting->due, now + seconds(1));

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
  EXPECT_EQ(policy.pending(busy)->due, now + seconds(2));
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
    auto cut = item(Status::incomplete, 206);
    ASSERT_EQ(policy.step(items).size(), 1u);  // the first retry, by the count it had
    now += seconds(1);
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
  auto first = item(Status::incomplete, 206);
  ASSERT_EQ(policy.step(items).size(), 1u);
  EXPECT_EQ(policy.next_due(), now + seconds(1));
  EXPECT_EQ(policy.requeued(), 0);
  now += std::chrono::milliseconds(500);
  auto second = item(Status::open_failed, 503);
  ASSERT_EQ(policy.step(items).size(), 1u);
  EXPECT_EQ(policy.next_due(), now + std::chrono::milliseconds(500));  // the first one's
  now += std::chrono::milliseconds(500);
  policy.step(items);
  EXPECT_EQ(policy.requeued(), 1);
  EXPECT_EQ(first->status.load(), Status::queued);
  EXPECT_EQ(policy.next_due(), now + std::chrono::milliseconds(500));  // now the second one's
  policy.step(items);
  EXPECT_EQ(policy.requeued(), 0);  // counted by the step that queued it only
  now += seconds(1);
  policy.step(items);
  EXPECT_EQ(policy.requeued(), 1);
  EXPECT_FALSE(policy.next_due());
}

}  // namespace
}  // namespace zephyra

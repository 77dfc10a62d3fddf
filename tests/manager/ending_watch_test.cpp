// The look for downloads that ended, as the window's notices use it: each end is news once,
// restored and whole items are none, removals and the memory they free never confuse it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "manager/ending_watch.h"

// AddressSanitizer holds freed memory back before handing it out again; here an item must be
// able to land where a freed one was, as it does under a plain allocator.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace zephyra::testing {
namespace {

constexpr Status Q = Status::queued, I = Status::idle, R = Status::receiving,
                 N = Status::complete_new, C = Status::complete, X = Status::incomplete,
                 S = Status::no_source, F = Status::open_failed, P = Status::pause_request;

void add(DownloadTable& table, const std::string& name, Status status) {
  ASSERT_EQ(table.add_download("http://s/" + name, "/v", name, "mp4", name, 0), AddResult::added);
  table.at(table.download_count() - 1)->status = status;
}

std::vector<std::string> names(const std::vector<ItemEnding>& endings) {
  std::vector<std::string> out;
  for (const ItemEnding& e : endings) out.push_back(e.item->name);
  return out;
}

TEST(EndingWatch, EachEndIsNewsOnceFromTheSecondLookOn) {
  struct Row {
    const char* what;
    std::vector<Status> first;   // the table at the first look
    std::vector<Status> second;  // the same items at the second look
    std::vector<std::string> news;
  } rows[] = {
      {"running items that end", {R, I, R, R, R}, {N, C, X, S, F}, {"0.mp4", "1.mp4", "2.mp4", "3.mp4", "4.mp4"}},
      {"items still running or paused", {Q, R, I}, {I, R, P}, {}},
      {"ends already there at the first look", {N, C, X}, {N, C, X}, {}},
      {"an end that changes kind is no new end", {N, X}, {C, X}, {}},
      {"a restart that ends again", {X, C}, {Q, R}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DownloadTable table;
    for (std::size_t i = 0; i < row.first.size(); ++i) add(table, std::to_string(i), row.first[i]);
    EndingWatch watch;
    EXPECT_TRUE(watch.look(table).empty());  // the first look only learns
    for (std::size_t i = 0; i < row.second.size(); ++i) table.at(static_cast<int>(i))->status = row.second[i];
    EXPECT_EQ(names(watch.look(table)), row.news);
    EXPECT_TRUE(watch.look(table).empty());  // told once
  }
}

TEST(EndingWatch, ARestartedItemIsNewsAgainWhenItEndsAgain) {
  DownloadTable table;
  add(table, "a", R);
  EndingWatch watch;
  watch.look(table);
  table.at(0)->status = X;
  EXPECT_EQ(names(watch.look(table)), std::vector<std::string>{"a.mp4"});
  table.at(0)->status = R;
  EXPECT_TRUE(watch.look(table).empty());
  table.at(0)->status = N;
  EXPECT_EQ(names(watch.look(table)), std::vector<std::string>{"a.mp4"});
}

TEST(EndingWatch, NewItemsAreNewsOnlyWhenARunEndedThem) {
  DownloadTable table;
  EndingWatch watch;
  watch.look(table);
  // Between two looks: one finished by a run, one failed, one came in whole, one still queued.
  add(table, "run", N);
  add(table, "failed", F);
  add(table, "whole", C);
  add(table, "queued", Q);
  EXPECT_EQ(names(watch.look(table)), (std::vector<std::string>{"run.mp4", "failed.mp4"}));
}

TEST(EndingWatch, FailuresCarryTheirReason) {
  DownloadTable table;
  add(table, "told", R);
  add(table, "silent", R);
  add(table, "done", R);
  EndingWatch watch;
  watch.look(table);
  table.at(0)->set_failure({.kind = FailureKind::http_status, .http = 404});
  table.at(0)->status = F;
  table.at(1)->status = S;
  table.at(2)->status = N;
  const std::vector<ItemEnding> endings = watch.look(table);
  ASSERT_EQ(endings.size(), 3u);
  EXPECT_TRUE(endings[0].failed);
  EXPECT_EQ(endings[0].reason, "HTTP 404");
  EXPECT_EQ(endings[0].failure.http, 404);
  EXPECT_TRUE(endings[1].failed);
  EXPECT_FALSE(endings[1].reason.empty());  // words even where the core kept none
  EXPECT_FALSE(endings[2].failed);
  EXPECT_EQ(endings[2].reason, "");
}

TEST(EndingWatch, RemovedItemsLeaveNoTraceAndOthersKeepTheirNews) {
  DownloadTable table;
  add(table, "a", R);
  add(table, "b", R);
  add(table, "c", R);
  EndingWatch watch;
  watch.look(table);
  table.at(2)->status = N;
  ASSERT_TRUE(table.remove(0));  // "c" moves up a row
  table.at(0)->status = X;       // "b"
  const std::vector<ItemEnding> endings = watch.look(table);
  EXPECT_EQ(names(endings), (std::vector<std::string>{"b.mp4", "c.mp4"}));
  EXPECT_EQ(table.position_of(endings[1].item.get()), 1);
}

TEST(EndingWatch, ANewItemInAFreedItemsMemoryIsNewsOfItsOwn) {
  DownloadTable table;
  add(table, "old", R);
  EndingWatch watch;
  watch.look(table);
  table.at(0)->status = N;
  EXPECT_EQ(names(watch.look(table)), std::vector<std::string>{"old.mp4"});
  const auto old = reinterpret_cast<std::uintptr_t>(table.at(0).get());
  ASSERT_TRUE(table.remove(0));  // the table held the last reference: "old" is freed
  // A new item a run finished before the next look, in the memory "old" had.
  bool reused = false;
  for (int tries = 0; tries < 100 && !reused; ++tries) {
    add(table, "new", N);
    reused = reinterpret_cast<std::uintptr_t>(table.at(0).get()) == old;
    if (!reused) {
      ASSERT_TRUE(table.remove(0));
    }
  }
  if (!reused) GTEST_SKIP() << "the allocator gave the freed memory to no new item";
  EXPECT_EQ(names(watch.look(table)), std::vector<std::string>{"new.mp4"});
}

}  // namespace
}  // namespace zephyra::testing

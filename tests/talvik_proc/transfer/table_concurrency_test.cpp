// Appends, walks and removals from several threads at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "talvik_proc/download_table.h"

namespace zephyra {
namespace {

// Threads share one DownloadTable without any lock of their own, so these tests rely on the table
// to order appends, walks and removals. The totals are checked only after the appending threads
// are joined, when the count can no longer move.
TEST(DownloadTableConcurrency, ConcurrentAppendsTakeDistinctSlotsAndDropDuplicates) {
  DownloadTable table;
  constexpr int kThreads = 6, kPerThread = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&table, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Every stream is offered by two threads; only one of them may add it.
        const std::string key = std::to_string((t / 2) * kPerThread + i);
        // Threads 0 and 1 both offer keys 0 to 399, 2 and 3 offer 400 to 799, 4 and 5 offer 800 to
        // 1199, so 1200 items must remain.
        table.add_download("http://s/" + key, "/v", key, "mp4", key, 0);
      }
    });
  std::thread walker([&table] {
    for (int i = 0; i < 200; ++i)
      table.walk([](int, const Tinetfile& item) { return !item.url.empty(); });
  });
  for (auto& t : threads) t.join();
  walker.join();

  EXPECT_EQ(table.download_count(), kThreads / 2 * kPerThread);
  std::set<std::string> urls;
  for (const auto& item : table.snapshot()) urls.insert(item->url);
  EXPECT_EQ(urls.size(), static_cast<std::size_t>(kThreads / 2 * kPerThread));
}

TEST(DownloadTableConcurrency, RemovalsDuringAppendsKeepTheTableWhole) {
  DownloadTable table;
  std::thread adder([&table] {
    for (int i = 0; i < 2000; ++i) {
      const std::string key = std::to_string(i);
      table.add_download("http://s/" + key, "/v", key, "mp4", key, 0);
    }
  });
  int removed = 0;
  // A removal fails while the table is empty, so only successes count; 2000 appends guarantee that
  // the loop ends.
  while (removed < 1000)
    if (table.remove(0)) ++removed;
  adder.join();
  EXPECT_EQ(table.download_count(), 1000);
  for (const auto& item : table.snapshot()) EXPECT_NE(item, nullptr);
}

// Moves on one thread while another appends: every item stays in the table once.
TEST(DownloadTableConcurrency, MovesDuringAppendsKeepEveryItemOnce) {
  DownloadTable table;
  ASSERT_EQ(table.add_download("http://s/first", "/v", "first", "mp4", "first", 0), AddResult::added);
  std::thread adder([&table] {
    for (int i = 0; i < 2000; ++i) {
      const std::string key = std::to_string(i);
      table.add_download("http://s/" + key, "/v", key, "mp4", key, 0);
    }
  });
  for (int i = 0; i < 4000; ++i) {
    const int count = table.download_count();
    table.move(count - 1, i % count);
  }
  adder.join();
  ASSERT_EQ(table.download_count(), 2001);
  std::set<std::string> urls;
  for (const auto& item : table.snapshot()) urls.insert(item->url);
  EXPECT_EQ(urls.size(), 2001u);
}

}  // namespace
}  // namespace zephyra

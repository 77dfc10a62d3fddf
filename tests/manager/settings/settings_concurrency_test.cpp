// Resolver threads save the download list while the UI thread saves settings and the table
// grows: every value read back is one whole value some writer wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "manager/settings_model.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"
#include "talvik_proc/text.h"

namespace zephyra {
namespace {

void fill(DownloadTable& table, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    // The same name serves as title and id, so the expected text can be built from the prefix and
    // the count alone.
    const std::string n = std::to_string(i);
    table.add_download("http://site/" + prefix + n, "/v", prefix + n, "mp4", prefix + n, 0);
  }
}

// The list of the first `count` ids named prefix0, prefix1, ...
std::string list_of(const std::string& prefix, int count) {
  // Must match the saved format byte for byte: list_of("a", 2) is "a0\r\na1\r\n".
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\r\n";
  return text;
}

TEST(SettingsConcurrency, TwoListWritersAndASettingsWriterEachLeaveWholeValues) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  constexpr int kRounds = 60;
  DownloadTable first;
  DownloadTable second;
  // The two lists differ in prefix and in length, 2290 bytes against 940, so a mixture or a
  // cut-off text equals neither.
  fill(first, "a", 400);
  fill(second, "bb", 150);
  const std::string first_list = list_of("a", 400);
  const std::string second_list = list_of("bb", 150);
  ASSERT_TRUE(RegistryKey::open(kSettingsKey).has_value());  // the database exists before the race

  // Four parties: two list writers, the settings writer and the reader. A thread that left without
  // arriving would hang the others.
  std::latch start(4);
  std::atomic<int> writers_left{3};
  std::atomic<int> failed_writes{0};
  std::atomic<int> torn_reads{0};
  const auto list_writer = [&](const DownloadTable& table) {
    start.arrive_and_wait();
    for (int i = 0; i < kRounds; ++i)
      if (!save_download_list(table)) ++failed_writes;
    --writers_left;
  };
  // std::thread copies its arguments; std::cref makes it pass the table itself by reference.
  std::thread a(list_writer, std::cref(first));
  std::thread b(list_writer, std::cref(second));
  std::thread ui([&] {
    SettingsModel settings;
    settings.set(Setting::execafterdl, 1);
    start.arrive_and_wait();
    for (int i = 0; i < kRounds; ++i) {
      save_settings(settings, {2, "3", "40"}, [&failed_writes](bool all, const SettingsLoad& load) {
        if (!all || !load.complete) ++failed_writes;
      });
      // The rounds run from 0 to 59, so the last one is odd and "/odd" must be what stays stored.
      save_to_changed(settings, i % 2 == 0 ? "/even/folder" : "/odd");
      settings.store({Setting::dirtosave}, [&failed_writes](bool stored) {
        if (!stored) ++failed_writes;
      });
    }
    // Flushed before this thread counts itself out, while the model is still alive, because the
    // failure count and the stored values are checked after the join.
    settings.flush();
    --writers_left;
  });
  std::thread reader([&] {
    const auto key = RegistryKey::open(kSettingsKey);
    // The reader arrives before it looks at its key, so a failed open is counted without leaving
    // the writers waiting at the latch.
    start.arrive_and_wait();
    if (!key) {
      ++torn_reads;
      return;
    }
    while (writers_left.load() > 0) {
      // Starts as a failure, so a read that gives no text and sets no status counts as torn.
      RegistryStatus status = RegistryStatus::kFailed;
      const auto text = key->read_string("dllist", &status);
      // A text must be one of the two whole lists. No text is accepted only as a missing value,
      // which is what the reader meets before the first save.
      if (text ? *text != first_list && *text != second_list : status != RegistryStatus::kMissing)
        ++torn_reads;
    }
  });
  a.join();
  b.join();
  ui.join();
  reader.join();

  EXPECT_EQ(failed_writes.load(), 0);
  EXPECT_EQ(torn_reads.load(), 0);
  auto key = RegistryKey::open(kSettingsKey);
  ASSERT_TRUE(key.has_value());
  const auto list = key->read_string("dllist");
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(*list == first_list || *list == second_list);
  EXPECT_EQ(key->read_integer("qualitytosave"), 2);
  EXPECT_EQ(key->read_integer("execafterdl"), 1);
  EXPECT_EQ(key->read_integer("maxdls"), 3);
  EXPECT_EQ(key->read_integer("maxdls1page"), 40);
  EXPECT_EQ(key->read_string("dirtosave"), "/odd");  // the last round's text
}

TEST(SettingsConcurrency, ListSavedWhileTheTableGrowsIsAlwaysAWholePrefix) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  constexpr int kItems = 300;
  DownloadTable table;
  std::latch start(2);
  std::atomic<bool> appending{true};
  std::thread appender([&] {
    start.arrive_and_wait();
    fill(table, "id", kItems);
    appending = false;
  });

  std::vector<std::string> seen;
  int failed_writes = 0;
  start.arrive_and_wait();
  // The body runs at least once, so there is a text to check even if the appender finishes first.
  do {
    seen.push_back(format_dllist(table));
    if (!save_download_list(table)) ++failed_writes;
  } while (appending.load());
  appender.join();
  // The loop's last save may have been built before the final append, so one more after the join
  // is needed for all 300 ids.
  ASSERT_TRUE(save_download_list(table));

  EXPECT_EQ(failed_writes, 0);
  for (const std::string& text : seen) {
    // The line count picks the prefix to compare with: two lines must be exactly id0 and id1. A
    // skipped, swapped or half-written id fails at any length.
    const int count = static_cast<int>(split_lines(text).size());
    ASSERT_EQ(text, list_of("id", count));
  }
  EXPECT_EQ(RegistryKey::open(kSettingsKey)->read_string("dllist"), list_of("id", kItems));
}

TEST(SettingsConcurrency, ResolverThreadsAppendingAndSavingLoseNoId) {
  // Each resolver thread appends its item and then saves the list, as dl_file does. A list built
  // before another thread's append must never be written over that thread's newer list.
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  ASSERT_TRUE(RegistryKey::open(kSettingsKey).has_value());
  constexpr int kThreads = 8;
  constexpr int kItemsEach = 40;
  DownloadTable table;
  std::latch start(kThreads);
  std::atomic<int> failed_writes{0};
  std::atomic<int> lost_ids{0};
  {
    // Leaving this block joins the threads, so the counts and the table below are read when no one
    // is writing.
    std::vector<std::jthread> resolvers;
    for (int t = 0; t < kThreads; ++t) {
      // The thread number is captured by value, as the loop changes it while the threads run.
      resolvers.emplace_back([&, t] {
        const auto key = RegistryKey::open(kSettingsKey);
        start.arrive_and_wait();
        for (int i = 0; i < kItemsEach; ++i) {
          const std::string id = "t" + std::to_string(t) + "i" + std::to_string(i);
          table.add_download("http://site/" + id, "/v", id, "mp4", id, 0);
          if (!save_download_list(table)) ++failed_writes;
          // Right after its own save the list holds this thread's id, whoever saved last.
          const auto stored = key ? key->read_string("dllist") : std::nullopt;
          // The line end is part of the search: "t0i1" alone would also be found inside "t0i10".
          if (!stored || stored->find(id + "\r\n") == std::string::npos) ++lost_ids;
        }
      });
    }
  }
  EXPECT_EQ(failed_writes.load(), 0);
  EXPECT_EQ(lost_ids.load(), 0);
  EXPECT_EQ(table.download_count(), kThreads * kItemsEach);
  // The order of the 320 ids depends on how the threads interleave, so the stored text is compared
  // with the table's own order and not with a fixed list.
  EXPECT_EQ(RegistryKey::open(kSettingsKey)->read_string("dllist"), format_dllist(table));
}

}  // namespace
}  // namespace zephyra

// What goes into the history: each item whose run ended complete, once, with what its resolution
// knew; never a failure, a cut, a queued or running item, or a file found complete on disk.
#include "manager/history_record.h"

#include <gtest/gtest.h>

#include "platform/store/registry_support.h"
#include "talvik_proc/download_table.h"

namespace zephyra {
namespace {

TEST(HistoryRecord, OnlyARunThatEndedCompleteIsTakenAndOnlyOnce) {
  DownloadTable table;
  const struct {
    const char* id;
    bool found_on_disk;
    Status status;
    bool taken;
  } rows[] = {
      {"queued01", false, Status::queued, false},        {"idle0002", false, Status::idle, false},
      {"recv0003", false, Status::receiving, false},     {"cut00004", false, Status::incomplete, false},
      {"fail0005", false, Status::open_failed, false},   {"none0006", false, Status::no_source, false},
      {"paus0007", false, Status::pause_request, false}, {"new00008", false, Status::complete_new, true},
      {"done0009", false, Status::complete, true},       {"disk0010", true, Status::complete, false},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(table.add_download(row.found_on_disk ? "" : std::string("http://s/") + row.id, "/videos",
                                 std::string("Title ") + row.id, "mp4", row.id, 77, {},
                                 {"video/mp4", "medium"}),
              AddResult::added);
    auto item = table.at(table.download_count() - 1);
    item->status = row.status;
    item->total = 1234;
  }
  const auto taken = take_completions(table.snapshot(), 1'800'000'000);
  std::vector<HistoryEntry> expected;
  for (const auto& row : rows)
    if (row.taken)
      expected.push_back({row.id, std::string("Title ") + row.id, "video/mp4", "medium", 1234,
                          std::string("/videos/Title ") + row.id + ".mp4", 1'800'000'000});
  EXPECT_EQ(taken, expected);
  EXPECT_TRUE(take_completions(table.snapshot(), 1'800'000'001).empty()) << "each item once";

  // Another site's video keeps the address it was asked by, so the history can fetch it again.
  ASSERT_EQ(table.add_download("http://elsewhere.example/clip.mp4", "/videos", "Clip", "mp4", "u0123456789abcdef",
                               77, {}, {"video/mp4", ""}, SameStream::refused,
                               {.address = "http://elsewhere.example/clip.mp4"}),
            AddResult::added);
  table.at(table.download_count() - 1)->status = Status::complete;
  const auto elsewhere = take_completions(table.snapshot(), 7);
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(elsewhere[0].address, "http://elsewhere.example/clip.mp4");

  // An item that ends complete later is taken at the next look.
  table.at(3)->status = Status::complete_new;
  const auto later = take_completions(table.snapshot(), 5);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].id, "cut00004");
}

TEST(HistoryRecord, RecordsOnTheStoresThreadInOrder) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  SettingsModel settings;
  record_completions_later(settings, {{"a", "First", "", "", 1, "/v/a", 10}, {"b", "Second", "", "", 2, "/v/b", 10}});
  record_completions_later(settings, {});
  settings.flush();
  const auto listed = history::list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].title, "Second");  // one time: the later record first
  EXPECT_EQ(listed[1].title, "First");
}

}  // namespace
}  // namespace zephyra

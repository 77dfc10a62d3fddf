// Appending to and removing from the download table.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "talvik_proc/download_table.h"

namespace zephyra {
namespace {

// Each test fills its own table through add_download and reads the items back by position. An item
// added with an address starts queued, while one added without an address counts as finished.
// Positions are dense: a refused item takes none, and a removal closes its gap.
TEST(DownloadTable, QueuedItemGetsACleanedTitleAndPath) {
  DownloadTable table;
  ASSERT_EQ(table.add_download("http://s/a", "/home/u/MyVideo", "a:b?", "mp4", "id1", 99),
            AddResult::added);
  auto item = table.at(0);
  // The colon and question mark are dropped from "a:b?", and the extension is then appended to
  // both name and path.
  EXPECT_EQ(item->path, "/home/u/MyVideo/ab.mp4");
  EXPECT_EQ(item->name, "ab.mp4");
  EXPECT_EQ(item->status.load(), Status::queued);
  EXPECT_EQ(item->total.load(), 0);  // the size argument counts only for finished items
  EXPECT_EQ(item->received.load(), 0);
  EXPECT_EQ(item->id, "id1");
}

TEST(DownloadTable, ItemFromSidecarIsCompleteAndKeepsItsName) {
  DownloadTable table;
  // Without an address, 5000 becomes both total and received, and the title keeps its colon so
  // that the path still names the existing file.
  ASSERT_EQ(table.add_download("", "/v", "a:b", "flv", "id1", 5000), AddResult::added);
  auto item = table.at(0);
  EXPECT_EQ(item->status.load(), Status::complete);
  EXPECT_EQ(item->total.load(), 5000);
  EXPECT_EQ(item->received.load(), 5000);
  EXPECT_EQ(item->path, "/v/a:b.flv");
  EXPECT_TRUE(item->url.empty());
}

TEST(DownloadTable, RefusesASecondItemForTheSameAddressOrFile) {
  struct Row {
    const char* url;
    const char* title;
    AddResult expected;
  } rows[] = {
      {"http://s/a", "first", AddResult::added},
      {"http://s/a", "other", AddResult::duplicate_url},   // same stream again
      {"http://s/b", "first", AddResult::added},  // same title: a numbered name, never one file
      {"http://s/A", "second", AddResult::added},          // addresses compare exactly
      {"", "first", AddResult::duplicate_path},
  };
  // The rows share this table, so their order matters: the last row collides with the /v/first.mp4
  // that the first row took.
  DownloadTable table;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.url) + " " + row.title);
    EXPECT_EQ(table.add_download(row.url, "/v", row.title, "mp4", "x", 1), row.expected);
  }
  ASSERT_EQ(table.download_count(), 3);
  // The refused second row used no position, so the third row's item sits at index 1.
  EXPECT_EQ(table.at(1)->path, "/v/first (2).mp4");
}

TEST(DownloadTable, RemoveMovesLaterItemsDownAndKeepsTheRemovedOneAlive) {
  DownloadTable table;
  for (const char* t : {"a", "b", "c"})
    table.add_download(std::string("http://s/") + t, "/v", t, "mp4", t, 0);
  // This shared pointer is taken before the removal and keeps the item readable once the table has
  // let go of it.
  auto held = table.at(1);
  ASSERT_TRUE(table.remove(1));
  EXPECT_EQ(table.download_count(), 2);
  EXPECT_EQ(table.at(0)->id, "a");
  EXPECT_EQ(table.at(1)->id, "c");
  EXPECT_EQ(table.at(2), nullptr);
  EXPECT_EQ(held->id, "b");
  EXPECT_EQ(table.position_of(held.get()), -1);
  // Two items remain at 0 and 1, so 2 is just past the end.
  EXPECT_FALSE(table.remove(2));
  EXPECT_FALSE(table.remove(-1));
}

// The address and the name an item holds stay held while any item holds them, and come free
// with the last one's removal.
TEST(DownloadTable, ARemovalFreesTheAddressAndNameOnlyWithTheirLastItem) {
  DownloadTable table;
  ASSERT_EQ(table.add_download("http://s/a", "/v", "clip", "mp4", "a", 1), AddResult::added);
  ASSERT_EQ(table.add_download("http://s/a", "/v", "clip", "mp4", "a", 1, {}, {}, SameStream::allowed),
            AddResult::added);
  ASSERT_EQ(table.at(1)->name, "clip (2).mp4");
  struct Row {
    const char* what;
    int remove;  // the position removed first, -1 for none
    AddResult again;
    const char* name;  // the name the address's next item gets when added
  } rows[] = {
      {"both held", -1, AddResult::duplicate_url, ""},
      {"one of two left", 0, AddResult::duplicate_url, ""},
      {"the last gone", 0, AddResult::added, "clip.mp4"},
      {"the name of the item just added is held", -1, AddResult::duplicate_url, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.remove >= 0) ASSERT_TRUE(table.remove(row.remove));
    EXPECT_EQ(table.add_download("http://s/a", "/v", "clip", "mp4", "a", 1), row.again);
    if (row.again == AddResult::added) EXPECT_EQ(table.at(table.download_count() - 1)->name, row.name);
  }
  // A complete item on a removed item's path is taken; on a held one it is not.
  EXPECT_EQ(table.add_download("", "/v", "clip", "mp4", "a", 1), AddResult::duplicate_path);
  ASSERT_TRUE(table.remove(0));
  EXPECT_EQ(table.add_download("", "/v", "clip", "mp4", "a", 1), AddResult::added);
}

std::string ids_of(const DownloadTable& table) {
  std::string ids;
  for (const auto& item : table.snapshot()) ids += item->id;
  return ids;
}

// A move rotates the items between its two places; the rest keep theirs.
TEST(DownloadTable, MovePutsTheItemAtItsPlaceAndShiftsThoseBetween) {
  struct Row {
    int from, to;
    bool moved;
    const char* order;
  } rows[] = {
      {0, 4, true, "bcdea"},  {4, 0, true, "eabcd"}, {1, 3, true, "acdbe"}, {3, 1, true, "adbce"},
      {2, 2, true, "abcde"},  {2, 3, true, "abdce"}, {-1, 0, false, "abcde"}, {0, 5, false, "abcde"},
      {5, 0, false, "abcde"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to));
    DownloadTable table;
    for (const char* t : {"a", "b", "c", "d", "e"})
      ASSERT_EQ(table.add_download(std::string("http://s/") + t, "/v", t, "mp4", t, 0), AddResult::added);
    const uint64_t before = table.version();
    EXPECT_EQ(table.move(row.from, row.to), row.moved);
    EXPECT_EQ(ids_of(table), row.order);
    // Readers that compare versions must see a real move, and only one.
    EXPECT_EQ(table.version() != before, row.moved && row.from != row.to);
  }
}

// A reader that holds the table's first items takes only what was appended, unless a removal
// or a move came between: then the items it holds may no longer be the table's first ones.
TEST(DownloadTable, AppendedItemsAreGivenAloneUntilARemovalOrAMove) {
  struct Row {
    const char* change;
    std::optional<std::string> appended;  // ids; nullopt: reshaped
  } rows[] = {
      {"nothing", ""},
      {"append d e", "de"},
      {"remove 2", std::nullopt},
      {"move 0 to 2", std::nullopt},
      {"move 1 to 1", ""},
      {"remove 9", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    DownloadTable table;
    const auto add = [&table](const char* t) {
      ASSERT_EQ(table.add_download(std::string("http://s/") + t, "/v", t, "mp4", t, 0), AddResult::added);
    };
    for (const char* t : {"a", "b", "c"}) add(t);
    const uint64_t reshapes = table.reshapes();
    const std::string change = row.change;
    if (change == "append d e") {
      add("d");
      add("e");
    } else if (change == "remove 2") {
      ASSERT_TRUE(table.remove(2));
      add("d");  // the count back where it was
    } else if (change == "move 0 to 2") {
      ASSERT_TRUE(table.move(0, 2));
    } else if (change == "move 1 to 1") {
      ASSERT_TRUE(table.move(1, 1));
    } else if (change == "remove 9") {
      ASSERT_FALSE(table.remove(9));
    }
    const auto appended = table.appended_since(3, reshapes);
    ASSERT_EQ(appended.has_value(), row.appended.has_value());
    if (!appended) continue;
    std::string ids;
    for (const auto& item : *appended) ids += item->id;
    EXPECT_EQ(ids, *row.appended);
  }
  // More items than the table holds are no prefix of it.
  DownloadTable table;
  EXPECT_FALSE(table.appended_since(1, table.reshapes()).has_value());
  EXPECT_TRUE(table.appended_since(0, table.reshapes()).has_value());
}

// The indexes hold items, not places: after a move the addresses and names are held as before,
// and the moved item's removal frees its own.
TEST(DownloadTable, AMovedItemKeepsItsAddressAndNameHeld) {
  DownloadTable table;
  for (const char* t : {"a", "b", "c"})
    ASSERT_EQ(table.add_download(std::string("http://s/") + t, "/v", t, "mp4", t, 0), AddResult::added);
  ASSERT_TRUE(table.move(0, 2));
  EXPECT_EQ(table.add_download("http://s/a", "/v", "z", "mp4", "z", 0), AddResult::duplicate_url);
  EXPECT_EQ(table.add_download("", "/v", "a", "mp4", "a", 1), AddResult::duplicate_path);
  ASSERT_EQ(table.at(2)->id, "a");
  EXPECT_EQ(table.position_of(table.at(2).get()), 2);
  ASSERT_TRUE(table.remove(2));
  EXPECT_EQ(table.add_download("http://s/a", "/v", "a", "mp4", "a", 0), AddResult::added);
  EXPECT_EQ(table.at(2)->name, "a.mp4");
}

TEST(DownloadTable, OffersNoSlotBeyondTenThousand) {
  DownloadTable table;
  for (int i = 0; i < kDownloadSlots; ++i)
    ASSERT_EQ(table.add_download("http://s/" + std::to_string(i), "/v", std::to_string(i), "mp4",
                                 "", 0),
              AddResult::added);
  // The address and title are both new, so only the lack of a slot can refuse this item.
  EXPECT_EQ(table.add_download("http://s/extra", "/v", "extra", "mp4", "", 0),
            AddResult::table_full);
  EXPECT_EQ(table.download_count(), kDownloadSlots);
}

}  // namespace
}  // namespace zephyra

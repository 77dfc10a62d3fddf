// Which stream a watch page queues, by the quality setting, the probed sizes and the order of
// the parameters in the stream map.
#include <string>
#include <vector>

#include "resolve_rig.h"

namespace zephyra::testing {
namespace {

constexpr int kNone = -1;

// The sizes decide how many streams a row has, and the qualities are read by the same index, so
// that list must be at least as long.
struct SelectionRow {
  const char* name;
  // As the tests below show, 0 takes the largest stream, 1 the medium one, 2 the smallest, and the
  // other values tried take the first.
  int32_t quality;
  std::vector<int64_t> sizes;          // -1: served without Content-Length
  std::vector<std::string> qualities;  // the "quality" value of each stream
  int expected;                        // index of the queued stream, kNone for nothing
};

class Selection : public ResolveTest {
 protected:
  // The rows of one call share the site, the table and the save list. Row numbers therefore go
  // into routes and ids, and counts are compared with those taken just before the resolution. A
  // failed ASSERT returns from here, so the remaining rows are not run.
  void check(const std::vector<SelectionRow>& rows) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const SelectionRow& row = rows[r];
      SCOPED_TRACE(row.name);
      settings.set(Setting::qualitytosave, row.quality);
      const std::string prefix = "/sel/" + std::to_string(r) + "/";
      std::vector<Stream> streams;
      for (std::size_t i = 0; i < row.sizes.size(); ++i)
        streams.push_back({{"url", stream_url(prefix + std::to_string(i), row.sizes[i])},
                           {"quality", row.qualities[i]},
                           {"type", "video/mp4; codecs=\"avc1\""}});
      const std::string id = "row" + std::to_string(r);
      serve_watch(id, "Row " + std::to_string(r), streams);
      const int before = table.download_count();
      const std::size_t saves_before = saves.size();

      resolve(id);

      // Every stream is probed once, whatever the setting.
      for (std::size_t i = 0; i < row.sizes.size(); ++i)
        EXPECT_EQ(site.requests_for(prefix + std::to_string(i)).size(), 1u) << "stream " << i;
      // The list is saved once even when nothing was queued, which is why this stands before the
      // kNone exit.
      EXPECT_EQ(saves.size(), saves_before + 1);
      if (row.expected == kNone) {
        EXPECT_EQ(table.download_count(), before);
        continue;
      }
      // This has to stop the row on failure, since last_item could otherwise be null or belong to
      // an earlier row.
      ASSERT_EQ(table.download_count(), before + 1);
      const auto item = last_item();
      EXPECT_EQ(item->url, url(prefix + std::to_string(row.expected)));
      EXPECT_EQ(item->id, id);
      // The extension comes from the subtype in video/mp4; the codecs part after the semicolon
      // leaves no trace in the name.
      EXPECT_EQ(item->name, "Row " + std::to_string(r) + ".mp4");
      EXPECT_EQ(item->path, dir.path() + "/" + item->name);
      EXPECT_EQ(item->status.load(), Status::queued);
    }
  }
};

// A later stream must be strictly larger to win: of 100, 300, 300 the second is kept. A failed
// probe counts as -1, so any positive size beats it, but when the best size is 0 or -1 nothing is
// queued.
TEST_F(Selection, LargeTakesTheFirstOfTheLargest) {
  check({
      {"single stream", 0, {500}, {"small"}, 0},
      {"tie keeps the first", 0, {100, 300, 300}, {"small", "medium", "hd720"}, 1},
      {"largest last", 0, {100, 200, 900}, {"small", "medium", "hd720"}, 2},
      {"failed first probe is replaced", 0, {-1, 200, 100}, {"small", "medium", "hd720"}, 1},
      {"zero size first: the next is taken", 0, {0, 50, 40}, {"small", "medium", "hd720"}, 1},
      {"only zero", 0, {0}, {"small"}, kNone},
      {"only failed", 0, {-1, -1}, {"small", "medium"}, kNone},
  });
}

// A held zero gives way to the next stream: with 100, 0, 200 the zero replaces 100 and 200 then
// replaces the zero. A held -1 doesn't: with 100, -1, 50 it beats 100, 50 is not smaller, and the
// failed stream is left as the choice.
TEST_F(Selection, SmallTakesTheFirstOfTheSmallest) {
  check({
      {"tie keeps the first", 2, {100, 300, 300}, {"small", "medium", "hd720"}, 0},
      {"smallest later, tied", 2, {300, 100, 100}, {"small", "medium", "hd720"}, 1},
      {"zero lets the next in", 2, {100, 0, 200}, {"small", "medium", "hd720"}, 2},
      {"failed probe wins and queues nothing", 2, {100, -1, 50}, {"small", "medium", "hd720"},
       kNone},
  });
}

// Sizes don't steer the choice here, but they still decide whether the chosen stream is queued. A
// medium stream whose probe failed is not swapped for a working one, so sizes 10 and -1 end with
// nothing.
TEST_F(Selection, MediumTakesTheLastMediumOrTheFirst) {
  check({
      {"two medium: the second", 1, {10, 20, 30, 40}, {"small", "medium", "hd720", "medium"}, 3},
      {"no medium: the first", 1, {10, 20, 30}, {"small", "hd720", "large"}, 0},
      {"no medium, first probe failed", 1, {-1, 20}, {"small", "hd720"}, kNone},
      {"medium with a failed probe", 1, {10, -1}, {"small", "medium"}, kNone},
      {"quality value compared exactly", 1, {10, 20}, {"small", "Medium"}, 0},
  });
}

// The larger later stream in the last row and the smaller ones in the second show that sizes are
// ignored for these values.
TEST_F(Selection, OtherSettingsTakeTheFirstStream) {
  check({
      {"3", 3, {10, 20, 30}, {"small", "medium", "hd720"}, 0},
      {"-1", -1, {30, 20, 10}, {"medium", "medium", "small"}, 0},
      {"7 with a larger later stream", 7, {10, 900}, {"small", "hd1080"}, 0},
  });
}

TEST_F(Selection, MediumBeforeUrlTakesThePreviousStreamsAddress) {
  // The "medium" parameter takes the address decoded last: the first stream's, while the type
  // that follows in the second stream becomes the chosen type.
  settings.set(Setting::qualitytosave, 1);
  const std::string a = stream_url("/order/a", 100);
  const std::string b = stream_url("/order/b", 200);
  serve_watch("ord1", "Ordered",
              {{{"url", a}, {"quality", "small"}, {"type", "video/mp4"}},
               {{"quality", "medium"}, {"url", b}, {"type", "video/webm"}}});
  resolve("ord1");
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->url, a);
  // Address and extension come from different streams: the address from the first, webm from the
  // second.
  EXPECT_EQ(last_item()->name, "Ordered.webm");
  EXPECT_EQ(site.requests_for("/order/b").size(), 1u);
}

TEST_F(Selection, TypeCountsOnlyAfterTheTakingParameter) {
  settings.set(Setting::qualitytosave, 0);
  // A type in front of the url belongs to no taken stream yet: the extension falls back to avi.
  const std::string a = stream_url("/type/a", 100);
  serve_watch("typ1", "Type first", {{{"type", "video/webm"}, {"url", a}}});
  resolve("typ1");
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->name, "Type first.avi");

  // A later stream taken before its type keeps the type chosen for the earlier stream.
  const std::string b = stream_url("/type/b", 100);
  // At 300 against 100 this stream wins on size, but its webm type was read before its url, so
  // 3gpp stays the chosen type.
  const std::string c = stream_url("/type/c", 300);
  serve_watch("typ2", "Kept type",
              {{{"url", b}, {"type", "video/3gpp"}}, {{"type", "video/webm"}, {"url", c}}});
  resolve("typ2");
  ASSERT_EQ(table.download_count(), 2);
  EXPECT_EQ(last_item()->url, c);
  EXPECT_EQ(last_item()->name, "Kept type.3gpp");
}

TEST_F(Selection, UnknownKeysAndEmptyPiecesAreIgnored) {
  settings.set(Setting::qualitytosave, 0);
  const std::string a = stream_url("/misc/a", 100);
  const std::string b = stream_url("/misc/b", 700);
  // The map is written by hand because stream_text puts a "=" after every key and leaves no empty
  // pieces. This one has a key without a value, a doubled comma and a doubled ampersand.
  const std::string map = "itag=43\\u0026url=" + url_encode(a) + "\\u0026fallback_host\\u0026" +
                          "type=video%2Fwebm,,sig=AB12\\u0026url=" + url_encode(b) +
                          "\\u0026\\u0026type=video%2Fx-flv\\u0026quality=hd720";
  site.add_page("/watch?v=misc", watch_page_with_map("Misc", map));
  resolve("misc");
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->url, b);
  // The "x-" of video/x-flv is dropped from the extension.
  EXPECT_EQ(last_item()->name, "Misc.flv");
}

TEST_F(Selection, FailedProbeOfAnUnreachableStream) {
  // Nothing listens on port 1: the probe gives -1, which a later positive size replaces.
  settings.set(Setting::qualitytosave, 0);
  const std::string b = stream_url("/reach/b", 64);
  serve_watch("reach", "Reach",
              {{{"url", "http://127.0.0.1:1/closed"}, {"type", "video/mp4"}},
               {{"url", b}, {"type", "video/webm"}}});
  resolve("reach");
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->url, b);
  EXPECT_EQ(last_item()->name, "Reach.webm");

  // With the smallest wanted, the same -1 counts as less than 64 and wins, so nothing is queued
  // and the table still holds one item.
  settings.set(Setting::qualitytosave, 2);
  const std::string c = stream_url("/reach/c", 64);
  serve_watch("reach2", "Reach two",
              {{{"url", c}, {"type", "video/mp4"}}, {{"url", "http://127.0.0.1:1/closed"}}});
  resolve("reach2");
  EXPECT_EQ(table.download_count(), 1);
}

// Cut to 32 bits, the second stream would look largest and be queued; whole, the third wins with
// 4294967301 bytes.
TEST_F(Selection, LargeSizesAreComparedWhole) {
  // 2 GiB, 1 GiB and 4 GiB + 5: sizes cut to 32 bits would read -2 GiB, 1 GiB and 5.
  settings.set(Setting::qualitytosave, 0);
  // The shifted value has to be 64 bits wide, since 2 shifted left by 30 doesn't fit a 32-bit int.
  const std::string a = stream_url("/big/a", int64_t{2} << 30);
  const std::string b = stream_url("/big/b", int64_t{1} << 30);
  const std::string c = stream_url("/big/c", (int64_t{4} << 30) + 5);
  serve_watch("big", "Big", {{{"url", a}}, {{"url", b}}, {{"url", c}}});
  resolve("big");
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->url, c);
}

}  // namespace
}  // namespace zephyra::testing

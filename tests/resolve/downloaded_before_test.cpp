// The history's word in a resolution: a typed video downloaded before ends before any request
// unless forced, a listing's videos are marked, and a queued item carries what the history will
// record of its stream.
#include <map>
#include <mutex>

#include "resolve_rig.h"

namespace zephyra::testing {
namespace {

using DownloadedBefore = ResolveTest;

struct Row {
  const char* name;
  bool in_history;
  bool force;
  Resolution::Outcome outcome;
  // This also gives the expected table size: one item when the page was fetched, none when the
  // history ended the resolution first.
  bool page_fetched;
};

// The four rows cross "in the history" with "forced". Only a video that is in the history and not
// forced stops early; the other three fetch the page and queue one item.
TEST_F(DownloadedBefore, ATypedVideoTheHistoryHoldsEndsBeforeAnyRequestUnlessForced) {
  // The entry's title differs from the "Now" of the served page, so a result equal to this entry
  // must have come from the history and not from the page.
  const HistoryEntry before{"Hist0ry_1", "Then", "video/mp4", "large", 42, "/old/Then.mp4", 7};
  const Row rows[] = {
      {"new video", false, false, Resolution::Outcome::queued, true},
      {"downloaded before", true, false, Resolution::Outcome::already_downloaded, false},
      {"downloaded before, forced", true, true, Resolution::Outcome::queued, true},
      {"new video, forced", false, true, Resolution::Outcome::queued, true},
  };
  serve_watch(before.id, "Now", {{{"url", stream_url("/s/h", 300)}, {"type", "video/mp4"}}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    while (table.download_count() > 0) table.remove(0);
    // The request log outlives a row. Without clearing it, the page fetched for "new video" would
    // still be found in the next row, which expects no request.
    site.clear_requests();
    std::vector<std::string> asked;
    // The callback is set anew in each pass because it refers to that pass's row and asked. It has
    // to be in place before dl_file runs.
    context.downloaded_before = [&](const std::string& id) -> std::optional<HistoryEntry> {
      asked.push_back(id);
      if (!row.in_history) return std::nullopt;
      return before;
    };
    const Resolution result = dl_file(context, watch_address(context.site, before.id), true, true, row.force);
    EXPECT_EQ(result.outcome, row.outcome) << result.reason;
    EXPECT_EQ(!site.requests_for("/watch?v=" + before.id).empty(), row.page_fetched);
    EXPECT_EQ(table.download_count(), row.page_fetched ? 1 : 0);
    // Ending early because of the history is an outcome of its own and must not count as a
    // failure.
    EXPECT_FALSE(result.failed());
    if (row.outcome == Resolution::Outcome::already_downloaded) {
      EXPECT_EQ(result.downloaded, before);
    } else {
      EXPECT_EQ(result.downloaded, std::nullopt);
    }
    // Forced, the history is not even asked.
    EXPECT_EQ(asked, row.force ? std::vector<std::string>{} : std::vector<std::string>{before.id});
  }
}

// The callback would report any id as downloaded, so a lookup on either path would show in the
// counter. The search goes through dl_file and the picked video through start_download_list; the
// count is checked once, after both.
TEST_F(DownloadedBefore, AKeywordOrAWalkNeverAsksTheHistory) {
  site.add_page("/results?search_query=kiwi", "<a href=\"/watch?v=Kiwi0001\">Kiwi</a>");
  serve_watch("Kiwi0001", "Kiwi", {{{"url", stream_url("/s/k", 100)}}});
  int asked = 0;
  context.downloaded_before = [&](const std::string&) -> std::optional<HistoryEntry> {
    ++asked;
    return HistoryEntry{};
  };
  EXPECT_EQ(dl_file(context, search_address(context.site, "kiwi"), true, true).outcome,
            Resolution::Outcome::listing);
  // Picked or restored videos were chosen by the user: they are queued whatever the history says.
  start_download_list(context, {"Kiwi0001"});
  EXPECT_EQ(table.download_count(), 1);
  EXPECT_EQ(asked, 0);
}

TEST_F(DownloadedBefore, AListingMarksTheVideosTheHistoryHolds) {
  std::mutex asked_mutex;
  std::vector<std::string> asked;  // asked_mutex
  // The marker gets all ids of a listing in one call and answers by position. For New, Old, New,
  // Old it returns false, true, false, true, and the listing must keep ids and marks in step.
  candidates.set_marker([&](const std::vector<std::string>& ids) {
    std::lock_guard lock(asked_mutex);
    asked = ids;
    std::vector<bool> marks;
    for (const auto& id : ids) marks.push_back(id.starts_with("Old"));
    return marks;
  });
  site.add_page("/results?search_query=mixed",
                "<a href=\"/watch?v=New00001\">A</a> <a href=\"/watch?v=Old00002\">B</a> "
                "<a href=\"/watch?v=New00003\">C</a> <a href=\"/watch?v=Old00004\">D</a>");
  ASSERT_EQ(dl_file(context, search_address(context.site, "mixed"), true, true).outcome,
            Resolution::Outcome::listing);
  const auto found = candidates.take_pending();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ids, (std::vector<std::string>{"New00001", "Old00002", "New00003", "Old00004"}));
  EXPECT_EQ(found->downloaded, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(asked, found->ids);

  // A marker that answers for fewer ids leaves the rest unmarked; an empty listing asks nothing.
  candidates.set_marker([](const std::vector<std::string>&) { return std::vector<bool>{true}; });
  // Two ids meet a marker that returns a single true, so the second mark has to be filled in as
  // false. The marks then stay as long as the ids and can be read by the same index.
  candidates.publish({{"a", "b"}, {"A", "B"}});
  EXPECT_EQ(candidates.take_pending()->downloaded, (std::vector<bool>{true, false}));
}

// One page offers three streams, and the quality setting selects which is queued: 0 the large one,
// 1 the medium, 2 the small. The item must take type and quality from that same stream.
TEST_F(DownloadedBefore, AQueuedItemCarriesTheTitleAndTheChosenStreamsTypeAndQuality) {
  struct Case {
    const char* name;
    int32_t quality;
    // The type is expected whole, with its codecs part and the quotes inside it, not cut at the
    // semicolon.
    std::string type;
    std::string quality_word;
  } cases[] = {
      {"largest", 0, "video/webm; codecs=\"vp8\"", "large"},
      {"last medium", 1, "video/mp4", "medium"},
      {"smallest", 2, "video/x-flv", "small"},
  };
  // The small stream lists type before quality, unlike the other two, so fields must be found by
  // key and not by position.
  serve_watch("Facts001", "Harbour Lights",
              {{{"url", stream_url("/s/large", 900)}, {"quality", "large"}, {"type", "video/webm; codecs=\"vp8\""}},
               {{"url", stream_url("/s/medium", 500)}, {"quality", "medium"}, {"type", "video/mp4"}},
               {{"url", stream_url("/s/small", 100)}, {"type", "video/x-flv"}, {"quality", "small"}}});
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    while (table.download_count() > 0) table.remove(0);
    // The setting must be in place before resolve, since the stream is chosen while the video is
    // being resolved.
    settings.set(Setting::qualitytosave, row.quality);
    resolve("Facts001");
    // The lines below dereference last_item(), so a table without an item has to end the test
    // here.
    ASSERT_EQ(table.download_count(), 1);
    EXPECT_EQ(last_item()->title, "Harbour Lights");
    EXPECT_EQ(last_item()->stream_type, row.type);
    EXPECT_EQ(last_item()->quality, row.quality_word);
  }
}

}  // namespace
}  // namespace zephyra::testing

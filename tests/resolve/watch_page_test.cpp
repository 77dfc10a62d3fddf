// Resolving watch pages: the video id, the title and extension in the queued item, pages that are
// not valid UTF-8, pages without a stream map, the save directory and the saving of the list.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "platform/log/log.h"
#include "resolve_rig.h"
#include "support/file_bytes.h"
#include "support/tls_server.h"
#include "text/utf8.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

// Every file under a folder with its content, to show that a resolution touched none.
std::map<std::string, std::string> files_under(const std::string& folder) {
  // Keyed by path, so two snapshots compare equal whatever order the directory iterator visits the
  // entries in.
  std::map<std::string, std::string> found;
  // Folders are recorded too, with a marker for content, so a newly created empty folder also
  // changes the result.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    found[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path().string()) : "<dir>";
  return found;
}

// A page with links but no stream map, the kind the fallback scans. The text of each link, "Video
// " plus the id, is what the scan should give as the candidate's title.
std::string listing_page(const std::vector<std::string>& ids) {
  std::string page = "<html><head><title>Results</title></head><body><ol>\n";
  for (const std::string& id : ids)
    page += "<li><a href=\"/watch?v=" + id + "\" class=\"yt-title\">Video " + id + "</a></li>\n";
  return page + "</ol></body></html>\n";
}

using WatchPage = ResolveTest;

// The capital V must be accepted as well, while the id keeps its own case and ends before
// "&feature".
TEST_F(WatchPage, IdIsTheTextAfterVUpToTheFirstAmpersand) {
  const std::string stream = stream_url("/s/id", 100);
  site.add_page("/watch?V=AbC1&feature=related", watch_page("Id", {{{"url", stream}}}));
  dl_file(context, url("/watch?V=AbC1&feature=related"), false, true);
  // ASSERT rather than EXPECT: with an empty table the test must end here, before the last item is
  // dereferenced.
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->id, "AbC1");
  EXPECT_EQ(last_item()->url, stream);
}

TEST_F(WatchPage, UnsafeIdsResolveToNothingAndTouchNoFile) {
  // What the unsafe ids would reach: sidecar files of finished downloads outside the save folder
  // and in a folder below it, and listing pages at their addresses.
  const std::string save = dir.file("save");
  fs::create_directories(save + "/a");
  settings.set(Setting::dirtosave, save);
  write_file(dir.file("x.mp4"), "12345");
  write_file(dir.file("x.info"), "5\r\n" + dir.file("x.mp4") + "\r\nx.mp4\r\nmp4\r\n");
  write_file(save + "/a/b.mp4", "12345");
  write_file(save + "/a/b.info", "5\r\n" + save + "/a/b.mp4\r\nb.mp4\r\nmp4\r\n");
  // Taken once all the bait is on disk, so one comparison after the loop covers every id.
  const auto before = files_under(dir.path());

  // Besides separators and dots, the list has a blank, a fragment sign and a percent-encoded
  // slash, which must be refused as it is written.
  for (const std::string id : {"../x", "a/b", "a b", "x.y", "a%2Fb", "a\\b", "a#t"}) {
    SCOPED_TRACE(id);
    // The page at this address holds a good link. If a refused id still went on to the fallback,
    // Found01 would turn up as a pending candidate.
    site.add_page("/watch?v=" + id, listing_page({"Found01"}));
    dl_file(context, url("/watch?v=" + id), true, true);
    EXPECT_EQ(table.download_count(), 0);
    // No request at all: the id is refused before the page is fetched, even with the fallback and
    // saving both on.
    EXPECT_TRUE(site.requests().empty());
    EXPECT_FALSE(candidates.pick_pending());
    EXPECT_TRUE(saves.empty());
  }
  EXPECT_EQ(files_under(dir.path()), before);
}

// The extension is the part of the type after its first slash and before any semicolon, with
// slashes and dots removed. "video/mp4/../../../etc" leaves "mp4/../../../etc", which becomes
// "mp4etc". A stream without a type gets "avi".
TEST_F(WatchPage, ExtensionOfTheChosenTypeNamesTheFile) {
  struct Row {
    const char* type;  // nullptr: the stream has no type
    std::string extension;
  } rows[] = {
      {"video/x-flv", "flv"},
      {"video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "mp4"},
      {"video/3gpp; codecs=\"mp4v.20.3, mp4a.40.2\"", "3gpp"},
      {"video/webm; codecs=\"vp8.0, vorbis\"", "webm"},
      {nullptr, "avi"},
      {"video/../../x;codecs", "x"},
      {"video/mp4/../../../etc", "mp4etc"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extension);
    // A fresh id and stream address for each row, because a stream that is already queued adds no
    // second item and the count below would then fall behind n.
    const std::string id = "ext" + std::to_string(++n);
    Stream stream{{"url", stream_url("/s/" + id, 10)}, {"quality", "medium"}};
    if (row.type) stream.push_back({"type", row.type});
    serve_watch(id, "Clip " + id, {stream});
    resolve(id);
    ASSERT_EQ(table.download_count(), n);
    EXPECT_EQ(last_item()->name, "Clip " + id + "." + row.extension);
    // The full path shows that a type with "../" in it can't move the file out of the save folder.
    EXPECT_EQ(last_item()->path, dir.path() + "/Clip " + id + "." + row.extension);
  }
}

// &amp; turns into a blank, which with its two neighbours makes the three blanks in "Foo   Bar".
// &quot; and the characters ? / : | * vanish, &#39; becomes an apostrophe, and &lt; and &gt; stay
// as written. The " - YouTube" ending goes in either case, even after a line break.
TEST_F(WatchPage, CleanedTitleNamesTheFile) {
  struct Row {
    std::string page_title;
    std::string name;
  } rows[] = {
      {"Foo &amp; Bar - YouTube\n", "Foo   Bar.mp4"},
      {" What? A/B: &quot;C&quot; &lt;D&gt;|E* ", "What AB C &lt;D&gt;E.mp4"},
      {"Caf\xC3\xA9 \xE6\x98\xA0\xE7\x94\xBB &#39;live&#39;\r\n - youtube", "Caf\xC3\xA9 \xE6\x98\xA0\xE7\x94\xBB 'live'.mp4"},
      {"", "video.mp4"},  // never a hidden ".mp4"
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = "title" + std::to_string(++n);
    serve_watch(id, row.page_title, {{{"url", stream_url("/s/" + id, 10)}, {"type", "video/mp4"}}});
    resolve(id);
    ASSERT_EQ(table.download_count(), n);
    EXPECT_EQ(last_item()->name, row.name);
  }
}

// The cut must count bytes yet fall between characters. The title has 130 characters of 3 bytes,
// 390 in all. With ".webm" taking 5 of the 255 bytes, 250 remain, which hold 83 whole characters:
// 249 + 5 = 254 bytes. One more character would make 257.
TEST_F(WatchPage, LongMultiByteTitleIsCutToAFileNameTheSystemTakes) {
  std::string letters;
  for (int i = 0; i < 130; ++i) letters += "\xE6\x98\xA0";
  serve_watch("long", letters, {{{"url", stream_url("/s/long", 10)}, {"type", "video/webm"}}});
  resolve("long");
  ASSERT_EQ(table.download_count(), 1);
  const std::string name = last_item()->name;
  EXPECT_LE(name.size(), 255u);
  EXPECT_TRUE(is_valid_utf8(name));
  EXPECT_EQ(name, letters.substr(0, 83 * 3) + ".webm");
  // The name is one the file system accepts.
  std::ofstream out(last_item()->path);
  EXPECT_TRUE(out.good());
}

TEST_F(WatchPage, PageThatIsNotUtf8GivesNothing) {
  candidates.publish({{"old"}, {"Old"}});
  // Takes the old list's pending state away first, so that a pending list found at the end could
  // only come from this resolution.
  ASSERT_TRUE(candidates.take_pending());
  const std::string stream = stream_url("/s/latin1", 10);
  // The page has a usable stream map, so its encoding is the only thing that can stop it: a lone
  // E9 byte at the end of a word is no complete UTF-8 sequence.
  site.add_page("/watch?v=latin1", watch_page("caf\xE9", {{{"url", stream}}}));
  resolve("latin1", true, true);
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_TRUE(site.requests_for("/s/latin1").empty());
  EXPECT_TRUE(saves.empty());
  // The scanner saw an empty text: it found nothing and replaced the old candidates.
  EXPECT_FALSE(candidates.pick_pending());
  EXPECT_TRUE(candidates.current().ids.empty());
}

// The first flag of dl_file turns the fallback on and the second asks for a save. Finding
// candidates queues nothing, so no save follows although one was asked for.
TEST_F(WatchPage, WithoutStreamMapTheFallbackScansThePage) {
  site.add_page("/results?search_query=cats", listing_page({"Cat1", "Cat2", "Cat3"}));
  dl_file(context, url("/results?search_query=cats"), true, true);
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_TRUE(saves.empty());
  ASSERT_TRUE(candidates.pick_pending());
  const CandidateList found = candidates.current();
  EXPECT_EQ(found.ids, (std::vector<std::string>{"Cat1", "Cat2", "Cat3"}));
  EXPECT_EQ(found.titles, (std::vector<std::string>{"Video Cat1", "Video Cat2", "Video Cat3"}));

  // An empty map counts as none: the watch page's own links are offered.
  site.add_page("/watch?v=nomap", watch_page_with_map("No map", ""));
  dl_file(context, url("/watch?v=nomap"), true, true);
  // The list holds Related01 alone: a new scan replaces the earlier three candidates instead of
  // adding to them.
  EXPECT_EQ(candidates.current().ids, std::vector<std::string>{"Related01"});
  EXPECT_TRUE(saves.empty());
}

TEST_F(WatchPage, WithoutStreamMapAndFallbackOffNothingHappens) {
  site.add_page("/results?search_query=dogs", listing_page({"Dog1", "Dog2"}));
  dl_file(context, url("/results?search_query=dogs"), false, true);
  site.add_page("/watch?v=nomap", watch_page_with_map("No map", ""));
  resolve("nomap", false, true);
  // One request for each page: the page has to be read before it is known to lack a map, and with
  // the fallback off the work ends there.
  EXPECT_EQ(site.requests().size(), 2u);
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_FALSE(candidates.pick_pending());
  EXPECT_TRUE(candidates.current().ids.empty());
  EXPECT_TRUE(saves.empty());
}

// Covers both ways to get no page, a refused connection and an error status. Both flags are on, so
// neither failure may lead to candidates or a save.
TEST_F(WatchPage, UnreachableOrMissingPageGivesNothing) {
  dl_file(context, "http://127.0.0.1:1/watch?v=gone", true, true);
  resolve("missing", true, true);  // the site answers 404 with an error page
  // Exactly one request, so a 404 isn't tried again.
  EXPECT_EQ(site.requests_for("/watch?v=missing").size(), 1u);
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_FALSE(candidates.pick_pending());
  EXPECT_TRUE(saves.empty());
}

TEST_F(WatchPage, SaveDirectoryIsCreatedWithItsParents) {
  serve_watch("dir1", "Dir", {{{"url", stream_url("/s/dir1", 10)}, {"type", "video/mp4"}}});
  // Neither "new" nor "deeper" exists yet, so both levels have to be made.
  settings.set(Setting::dirtosave, dir.file("new/deeper"));
  resolve("dir1");
  EXPECT_TRUE(fs::is_directory(dir.file("new/deeper")));
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->path, dir.file("new/deeper") + "/Dir.mp4");
  EXPECT_EQ(saves, std::vector<int>{1});

  // A folder that can't be made ends the resolution before any request, and says why.
  write_file(dir.file("plain"), "not a folder");
  const ScopedEnv at_home("HOME", dir.path());
  struct Row {
    std::string folder;
    const char* reason;
  } rows[] = {
      {dir.file("plain/sub"), "the save folder can't be created: Not a directory"},
      {dir.file("plain"), "the save folder is a file"},
      {std::string(), "no save folder is set"},
      {"Movies", "the save folder is not a full path: start it with / or ~/"},
      {"~/plain", "the save folder is a file"},  // the home folder is the rig's folder
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    // The page of dir1 is still served and would resolve, so the request list is emptied to show
    // that this row's folder alone stopped the work.
    site.clear_requests();
    settings.set(Setting::dirtosave, row.folder);
    const Resolution result = dl_file(context, watch_address(context.site, "dir1"), false, true);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, row.reason);
    EXPECT_TRUE(site.requests().empty());
    // The item and the save from the successful resolution above are still there; no failing row
    // adds to either.
    EXPECT_EQ(table.download_count(), 1);
    EXPECT_EQ(saves, std::vector<int>{1});
  }
}

// "~/Movies" is the home folder's Movies, never a folder named "~" below the working directory.
TEST_F(WatchPage, ATildeFolderIsInTheHomeFolder) {
  serve_watch("home1", "Home", {{{"url", stream_url("/s/home1", 10)}, {"type", "video/mp4"}}});
  // This home folder doesn't exist beforehand, so it has to be created along with Movies.
  const ScopedEnv at_home("HOME", dir.file("home"));
  settings.set(Setting::dirtosave, "~/Movies");
  resolve("home1");
  ASSERT_EQ(table.download_count(), 1);
  EXPECT_EQ(last_item()->path, dir.file("home/Movies/Home.mp4"));
  EXPECT_TRUE(fs::is_directory(dir.file("home/Movies")));
  // A relative path, looked up in the working directory, where an unexpanded "~" would have ended
  // up.
  EXPECT_FALSE(fs::exists("~"));
}

// "Save to:" changes the setting at every keystroke: a resolution that meets a change while it
// fetches the page still queues its item in the folder it made at its start.
TEST_F(WatchPage, AResolutionKeepsTheFolderItBeganWith) {
  const std::string page = watch_page("Typed", {{{"url", stream_url("/s/typed", 10)}}});
  const std::string typed = dir.file("typed meanwhile");
  // The handler runs while the resolver waits for its page, so the setting changes after the
  // folder was settled and before the item is queued. It holds references to page and typed, which
  // must outlive the request.
  site.add_handler("/watch", [&](const std::string&) {
    settings.set(Setting::dirtosave, typed);
    return demo::PageAnswer{page};
  });
  resolve("typing");
  ASSERT_EQ(table.download_count(), 1);
  // The rig's folder, not the one typed meanwhile. The extension is avi because the stream has no
  // type.
  EXPECT_EQ(last_item()->path, dir.file("Typed.avi"));
}

// The second resolution fetches the page again and finds its stream already queued. It still
// saves, so a save follows a successful resolution and not only a change to the table.
TEST_F(WatchPage, SameStreamTwiceQueuesOneItemAndSavesEachTime) {
  serve_watch("twice", "Twice", {{{"url", stream_url("/s/twice", 10)}}});
  resolve("twice");
  resolve("twice");
  EXPECT_EQ(table.download_count(), 1);
  EXPECT_EQ(site.requests_for("/watch?v=twice").size(), 2u);
  EXPECT_EQ(saves, (std::vector<int>{1, 1}));
}

TEST_F(WatchPage, SaveFlagOffOrNoSaverSavesNothing) {
  serve_watch("quiet", "Quiet", {{{"url", stream_url("/s/quiet", 10)}}});
  resolve("quiet", false, false);
  EXPECT_EQ(table.download_count(), 1);
  EXPECT_TRUE(saves.empty());

  serve_watch("nosaver", "No saver", {{{"url", stream_url("/s/nosaver", 10)}}});
  // Now the flag is on but there is nothing to call; the item must be queued all the same.
  context.save_download_list = nullptr;
  resolve("nosaver", false, true);
  EXPECT_EQ(table.download_count(), 2);
}

// The user is told nothing of a failed save, as before; the log says what it was.
TEST_F(WatchPage, AFailedSaveIsSilentButLogged) {
  log::use_file(dir.file("zephyra.log"));
  serve_watch("unsaved", "Unsaved", {{{"url", stream_url("/s/unsaved", 10)}}});
  context.save_download_list = [] { throw std::runtime_error("the store is gone"); };
  // The exception must stay inside dl_file, and the item remains in the table although the list
  // wasn't saved.
  EXPECT_NO_THROW(resolve("unsaved"));
  EXPECT_EQ(table.download_count(), 1);
  // Turns logging away from the file before reading it, so the log no longer points into this
  // test's folder.
  log::use_file({});
  const std::string logged = read_file(dir.file("zephyra.log"));
  // Only the tail of the entry is compared, since what stands before the level isn't part of this
  // check.
  EXPECT_NE(logged.find(" warn  dl_file: saving the list: swallowed: the store is gone\n"), std::string::npos)
      << logged;
}

// Six watch pages and one listing are resolved through a single context, so the table, settings
// and candidate list are all shared. Counts alone could hide a mix-up between threads, so each
// item is also matched with its own stream.
TEST_F(WatchPage, ResolutionsOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 6;
  // Atomic because the saver is called from several threads at once.
  std::atomic<int> saved{0};
  ResolverContext shared{context.site, table, settings, candidates, [&] { ++saved; }};
  for (int i = 0; i < kThreads; ++i) {
    const std::string id = "par" + std::to_string(i);
    // Each page offers an "a" and a "b" stream, and b is the one expected in the item. The id is
    // part of both addresses, so a stream taken from another thread's page would show.
    serve_watch(id, "Parallel " + std::to_string(i),
                {{{"url", stream_url("/s/" + id + "a", 10)}}, {{"url", stream_url("/s/" + id + "b", 20)}}});
  }
  site.add_page("/results?search_query=par", listing_page({"P1", "P2"}));
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while the threads run. The
  // context is captured by reference and stays alive until the joins.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { dl_file(shared, watch_address(shared.site, "par" + std::to_string(i)), true, true); });
  // The seventh thread finds only candidates. It adds no item and no save, which is why both
  // totals below are 6 and not 7.
  threads.emplace_back([&] { dl_file(shared, url("/results?search_query=par"), true, true); });
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(table.download_count(), kThreads);
  for (int i = 0; i < kThreads; ++i) {
    const std::string id = "par" + std::to_string(i);
    // Stays false when the item is missing as well as when it has the wrong stream, so one check
    // covers both.
    bool found = false;
    for (const auto& item : table.snapshot())
      if (item->id == id) found = item->url == url("/s/" + id + "b");
    EXPECT_TRUE(found) << id;
  }
  EXPECT_EQ(saved.load(), kThreads);
  EXPECT_EQ(candidates.current().ids, (std::vector<std::string>{"P1", "P2"}));
}

}  // namespace
}  // namespace zephyra::testing

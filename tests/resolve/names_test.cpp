// The names of saved files: a taken name gets " (2)", " (3)"..., a video's own partial file keeps
// its name, no output takes a sidecar's name, control bytes of a title become spaces; and why a
// resolution gave nothing.
#include <filesystem>
#include <set>
#include <thread>

#include "resolve_rig.h"
#include "support/tls_server.h"
#include "support/file_bytes.h"
#include "talvik_proc/sidecar.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

// Puts watch pages and streams on a local site, resolves them, and compares the name each item got
// in the download table, or the reason why there is no item. A test first prepares the disk, the
// save folder and the page, then calls resolve, then reads the table, because the name is chosen
// during the resolution. The table lives as long as the test, so items of earlier rows stay in it
// while later rows run. Rows that need an empty folder make their own and point the dirtosave
// setting at it.
class Names : public ResolveTest {
 protected:
  // A watch page titled `title` with one stream of `type`.
  void serve(const std::string& id, const std::string& title, const std::string& type = "video/mp4") {
    serve_watch(id, title, {{{"url", stream_url("/s/" + id, 5000)}, {"type", type}}});
  }
  // The sidecar a run leaves beside a partial download of `name`.
  void leave_partial(const std::string& id, const std::string& name) {
    // 100 bytes against the 5000 the sidecar records, so the file reads as a download cut short.
    write_file(dir.file(name), std::string(100, 'p'));
    // Four CRLF lines: full size, path, name, extension. The sidecar is filed under the video's id
    // and not its title, so a later resolution can find it before it has settled on a name.
    write_file(dir.file(id + ".info"), "5000\r\n" + dir.file(name) + "\r\n" + name + "\r\nmp4\r\n");
  }
  // Returns the name of the first item with this id. The fallback text can't equal an expected
  // file name, so an item that was never queued fails the comparison readably.
  std::string name_of(const std::string& id) const {
    for (const auto& item : table.snapshot())
      if (item->id == id) return item->name;
    return "<not added>";
  }
};

// Items of earlier rows are still in the table under names such as "Same.mp4", yet the last row
// expects the plain name again: a queued item blocks a name only within its own folder. In
// "numbers pass files on disk" the queued title holds "Same.mp4" and the disk holds "Same
// (2).mp4", so the next one free is 3.
TEST_F(Names, ATakenNameGetsTheNextNumber) {
  struct Row {
    std::string case_name;
    std::vector<std::string> on_disk;  // entries in the folder before the resolution
    std::vector<std::string> queued;   // titles resolved before, in this order
    std::string expected;              // the name "Same" gets
  } rows[] = {
      {"free", {}, {}, "Same.mp4"},
      {"queued before", {}, {"Same"}, "Same (2).mp4"},
      {"two queued before", {}, {"Same", "Same"}, "Same (3).mp4"},
      {"a file of another program", {"Same.mp4"}, {}, "Same (2).mp4"},
      {"a folder", {"Same.mp4/"}, {}, "Same (2).mp4"},
      {"numbers pass files on disk", {"Same (2).mp4"}, {"Same"}, "Same (3).mp4"},
      {"other extension is no clash", {"Same.webm"}, {}, "Same.mp4"},
  };
  // Counts on across the rows. An id used twice would be turned down as already in the list, and
  // the row would then read the older item's name.
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.case_name);
    TempDir folder;
    settings.set(Setting::dirtosave, folder.path());
    for (const std::string& entry : row.on_disk) {
      // A trailing slash in the table marks a folder; any other entry becomes a file with known
      // bytes, which are compared after the resolution.
      if (entry.ends_with("/")) fs::create_directory(folder.file(entry));
      else write_file(folder.file(entry), "user's own bytes");
    }
    // Earlier titles go through the same serve and resolve as the one under test, so their names
    // are claimed by real items in the table.
    for (const std::string& title : row.queued) {
      const std::string id = "before" + std::to_string(++n);
      serve(id, title);
      resolve(id);
    }
    const std::string id = "same" + std::to_string(++n);
    serve(id, "Same");
    resolve(id);
    EXPECT_EQ(name_of(id), row.expected);
    // Nothing on disk was touched.
    for (const std::string& entry : row.on_disk)
      if (!entry.ends_with("/")) {
        EXPECT_EQ(read_file(folder.file(entry)), "user's own bytes");
      }
  }
}

TEST_F(Names, ADanglingLinkTakesTheName) {
  // The target does not exist, and a check that follows links, as fs::exists does, would call the
  // name free. Expecting " (2)" demands that the link itself counts.
  fs::create_symlink(dir.file("elsewhere/target"), dir.file("Link.mp4"));
  serve("link1", "Link");
  resolve("link1");
  EXPECT_EQ(name_of("link1"), "Link (2).mp4");
}

// The sidecar is found by id, but its name is reused only if it is the title's own, plain or
// numbered. "Own (2).mp4" stays even when "Own.mp4" has become free, since the bytes already
// written are under the number. "Other.mp4" doesn't fit the title "Own", so naming starts afresh.
TEST_F(Names, AVideosOwnPartialFileIsFoundAgain) {
  struct Row {
    std::string case_name;
    std::string partial;                // the name its sidecar records
    std::vector<std::string> others;    // files of other videos
    std::string expected;
  } rows[] = {
      {"plain name", "Own.mp4", {}, "Own.mp4"},
      {"numbered, the plain name used by another", "Own (2).mp4", {"Own.mp4"}, "Own (2).mp4"},
      {"numbered, the plain name free by now", "Own (2).mp4", {}, "Own (2).mp4"},
      {"a name of another title is not taken", "Other.mp4", {}, "Own.mp4"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.case_name);
    TempDir folder;
    settings.set(Setting::dirtosave, folder.path());
    const std::string id = "own" + std::to_string(++n);
    for (const std::string& other : row.others) write_file(folder.file(other), "x");
    write_file(folder.file(row.partial), std::string(100, 'p'));
    // The same four lines as leave_partial writes, but in this row's folder; that helper writes to
    // the fixture's dir.
    write_file(folder.file(id + ".info"),
               "5000\r\n" + folder.file(row.partial) + "\r\n" + row.partial + "\r\nmp4\r\n");
    serve(id, "Own");
    resolve(id);
    EXPECT_EQ(name_of(id), row.expected);
  }
}

TEST_F(Names, TheOwnNameIsNotTakenWhileAnotherItemUsesIt) {
  serve("first", "Twin");
  resolve("first");
  // Has to come after the first resolution: it also creates Twin.mp4 on disk, which would
  // otherwise push the first item to " (2)".
  leave_partial("second", "Twin.mp4");  // a stale sidecar naming the first one's file
  serve("second", "Twin");
  resolve("second");
  EXPECT_EQ(name_of("first"), "Twin.mp4");
  EXPECT_EQ(name_of("second"), "Twin (2).mp4");
}

TEST_F(Names, ResolversAddingOneTitleAtOnceGetDistinctNames) {
  constexpr int kThreads = 8;
  // All pages are up before a thread starts, so only the resolutions run side by side.
  for (int i = 0; i < kThreads; ++i) serve("race" + std::to_string(i), "Race");
  {
    // A jthread joins in its destructor, so the end of this block waits for all eight before the
    // table is read.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([this, i] { resolve("race" + std::to_string(i)); });
  }
  ASSERT_EQ(table.download_count(), kThreads);
  std::set<std::string> names;
  for (const auto& item : table.snapshot()) names.insert(item->name);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads));
  // The two ends of the numbering: one thread keeps the plain name and one gets 8, as if the
  // titles had come one after another.
  EXPECT_TRUE(names.contains("Race.mp4"));
  EXPECT_TRUE(names.contains("Race (8).mp4"));
}

// The extension comes from the stream's type, so "video/info" would give "<title>.info", which is
// a sidecar's path whenever the title equals some video's id. The underscore keeps them apart.
// Letter case and a codecs parameter make no difference to it.
TEST_F(Names, NoOutputIsNamedLikeASidecar) {
  struct Row {
    std::string id;
    std::string title;
    std::string type;
    std::string expected;
  } rows[] = {
      {"Self01", "Self01", "video/info", "Self01.info_"},
      {"Upper01", "Upper01", "video/INFO", "Upper01.info_"},
      {"Other01", "Victim01", "video/info; codecs=x", "Victim01.info_"},
      {"Plain01", "Plain01", "video/mp4", "Plain01.mp4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    serve(row.id, row.title, row.type);
    resolve(row.id);
    EXPECT_EQ(name_of(row.id), row.expected);
    // Checked against two sidecars: the video's own, and that of a video whose id is this title.
    EXPECT_NE(table.snapshot().back()->path, sidecar_path(dir.path(), row.id));
    EXPECT_NE(table.snapshot().back()->path, sidecar_path(dir.path(), row.title));
  }
}

TEST_F(Names, ControlBytesOfATitleBecomeSpaces) {
  // Each control byte turns into one space beside those already there, so "Bell\x07 Tab" gets two
  // spaces. The one made from the final \b is dropped, leaving no gap before ".mp4".
  serve("ctl1", "Red\x1b[31m Bell\x07 Tab\t Del\x7f Back\b");
  resolve("ctl1");
  EXPECT_EQ(name_of("ctl1"), "Red [31m Bell  Tab  Del  Back.mp4");
}

TEST_F(Names, AFailedResolutionSaysWhy) {
  write_file(dir.file("plain"), "not a folder");
  site.add_page("/watch?v=nolinks", "<html><body>nothing here</body></html>");
  site.add_page("/watch?v=err500", "<html>down</html>", 500);
  // With -1 the stream's size can't be learned, which is the only thing wrong with this page.
  serve_watch("nosize", "No size", {{{"url", stream_url("/s/nosize", -1)}, {"type", "video/mp4"}}});
  serve("twice", "Twice");
  // A stream behind a certificate nobody trusts: the probe's cause, not "no known size".
  SelfSignedServer tls(dir);
  ASSERT_TRUE(tls.running());
  serve_watch("tls", "Behind TLS", {{{"url", tls.url() + "v.mp4"}, {"type", "video/mp4"}}});
  // With listing_fallback set, a page that is no watch page is also searched for video links,
  // which is why "nolinks" gives two different reasons. The first row's page was never put up, so
  // its reason also shows that the folder is judged before a 404 could be.
  struct Row {
    std::string case_name;
    std::string folder;
    std::string address;
    bool listing_fallback;
    std::string reason;
  } rows[] = {
      {"folder is a file", dir.file("plain"), url("/watch?v=x1"), true, "the save folder is a file"},
      {"unknown video", dir.path(), url("/watch?v=missing"), true, "the page answered HTTP 404"},
      {"server error", dir.path(), url("/watch?v=err500"), false, "the page answered HTTP 500"},
      // Another port is another site: its address is asked as one.
      {"unreachable", dir.path(), "http://127.0.0.1:1/watch?v=gone", true, "the address can't be reached"},
      {"no links", dir.path(), url("/watch?v=nolinks"), true, "not a watch page and no video links"},
      {"no map", dir.path(), url("/watch?v=nolinks"), false, "not a watch page"},
      {"no size", dir.path(), url("/watch?v=nosize"), false, "no stream with a known size"},
      {"untrusted stream", dir.path(), url("/watch?v=tls"), false,
       "the server's certificate is not trusted: self-signed certificate"},
      {"bad id", dir.path(), url("/watch?v=a/b"), false, "the address holds no usable video id"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.case_name);
    settings.set(Setting::dirtosave, row.folder);
    const Resolution result = dl_file(context, row.address, row.listing_fallback, true);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, row.reason);
  }
  settings.set(Setting::dirtosave, dir.path());
  EXPECT_EQ(dl_file(context, url("/watch?v=twice"), false, true).outcome, Resolution::Outcome::queued);
  // The first call left its item in the table, so the same id is turned down with a reason.
  const Resolution again = dl_file(context, url("/watch?v=twice"), false, true);
  EXPECT_EQ(again.reason, "already in the list");
}

}  // namespace
}  // namespace zephyra::testing

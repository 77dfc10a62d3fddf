// The pick thread and the restore thread resolve several videos at once: the table, the saved
// list and every outcome stay those of the one-by-one walk, whatever order the site answers in,
// and a stop leaves no item half-added and no thread behind.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "resolve/restore.h"
#include "resolve_rig.h"
#include "support/file_bytes.h"
#include "support/wait.h"
#include "talvik_proc/fetch.h"

namespace zephyra::testing {
namespace {

// Threads of this process now.
int thread_count() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

struct ItemView {
  std::string url, name, path, id;
  Status status;
  int64_t total;
  bool operator==(const ItemView&) const = default;
};

std::vector<ItemView> items_of(const DownloadTable& table) {
  std::vector<ItemView> items;
  for (const auto& item : table.snapshot())
    items.push_back({item->url, item->name, item->path, item->id, item->status.load(), item->total.load()});
  return items;
}

std::vector<std::string> ids_of(const DownloadTable& table) {
  std::vector<std::string> ids;
  for (const auto& item : table.snapshot()) ids.push_back(item->id);
  return ids;
}

// Every outcome a picked id can have, each watch page answered later the earlier it stands.
const std::vector<std::string> kList = {"w0", "w1", "w2", "gone", "w1",  "../x", "w3",
                                        "nomap", "done", "w4", "w5", "w6", "w7"};

class ParallelWalk : public ResolveTest {
 protected:
  void SetUp() override {
    ResolveTest::SetUp();
    for (int i = 0; i < 8; ++i) {
      const std::string id = "w" + std::to_string(i);
      serve_watch(id, "Video " + id, {{{"url", stream_url("/s/" + id, 100 + i)}, {"type", "video/mp4"}}});
    }
    site.add_page("/watch?v=nomap", "<a href=\"/watch?v=w9\">Nine</a>");
    write_file(dir.file("Done.mp4"), "12345");
    write_file(dir.file("done.info"), "5\r\n" + dir.file("Done.mp4") + "\r\nDone.mp4\r\nmp4\r\n");
    for (std::size_t p = kList.size(); p-- > 0;)  // the first place of an id sets its delay
      site.set_delay_for("/watch?v=" + kList[p], static_cast<int>(kList.size() - p) * 20);
    // The first far behind the rest, so that overlapping walks see later ones answered first
    // however slowly the machine starts their threads.
    site.set_delay_for("/watch?v=w0", 1200);
  }

  // The same walk one by one, on a table of its own.
  struct OneByOne {
    explicit OneByOne(const ResolverContext& like)
        : context{like.site, table, like.settings, like.candidates, [this] { saves.push_back(table.download_count()); }} {
      context.in_flight = {1, 1};
    }
    DownloadTable table;
    std::vector<int> saves;
    ResolverContext context;
  };

  // Where the site answered the watch page of `id` among its watch-page answers.
  std::size_t answer_place(const std::string& id) const {
    std::size_t place = 0;
    for (const auto& request : site.requests()) {
      if (request.target == "/watch?v=" + id) return place;
      if (request.target.starts_with("/watch")) ++place;
    }
    return place;
  }
};

TEST_F(ParallelWalk, PickedVideosAreQueuedInListOrderWhenTheSiteAnswersInReverse) {
  context.in_flight.videos = 4;
  start_download_list(context, kList);
  EXPECT_LT(answer_place("w2"), answer_place("w0")) << "the walk did not overlap its resolutions";

  OneByOne reference(context);
  start_download_list(reference.context, kList);
  EXPECT_EQ(ids_of(reference.table), (std::vector<std::string>{"w0", "w1", "w2", "w3", "done", "w4", "w5", "w6", "w7"}));
  EXPECT_EQ(items_of(table), items_of(reference.table));
  // The ids that came in behind the slow first one are saved together, in one save of the whole
  // list, not one each: every save is one the walk one by one makes, and the last is its last.
  ASSERT_FALSE(saves.empty());
  EXPECT_LT(saves.size(), reference.saves.size());
  EXPECT_TRUE(std::is_sorted(saves.begin(), saves.end()));
  for (const int save : saves)
    EXPECT_NE(std::find(reference.saves.begin(), reference.saves.end(), save), reference.saves.end()) << save;
  EXPECT_EQ(saves.back(), reference.saves.back());
  EXPECT_FALSE(candidates.pick_pending());
}

TEST_F(ParallelWalk, RestoredQueueKeepsTheSavedOrderAndSavesNothing) {
  context.in_flight.videos = 4;
  restore_thread(context, kList);
  EXPECT_LT(answer_place("w2"), answer_place("w0"));

  OneByOne reference(context);
  restore_thread(reference.context, kList);
  EXPECT_EQ(items_of(table), items_of(reference.table));
  EXPECT_EQ(table.download_count(), 9);
  EXPECT_TRUE(saves.empty());
  EXPECT_TRUE(reference.saves.empty());
}

TEST_F(ParallelWalk, StopLeavesWholeItemsOnlyAndNoThreadBehind) {
  std::atomic<bool> stop{false};
  context.stop = &stop;
  context.in_flight.videos = 4;
  std::vector<std::string> ids;
  for (int i = 0; i < 8; ++i) site.set_delay_for("/watch?v=w" + std::to_string(i), 150);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 8; ++i) ids.push_back("w" + std::to_string(i));
  // Ctrl-C right after the second video is queued, while later ones are in flight.
  std::vector<int> saved;
  context.on_resolved = [&](const std::string&, const Resolution&) {
    if (table.download_count() == 2) stop = true;
  };
  context.save_download_list = [&] { saved.push_back(table.download_count()); };
  // The site starts its workers once it listens: after one answer they are all there.
  ASSERT_EQ(probe_size(url("/s/w0")), 100);
  const int threads_before = thread_count();
  std::thread pick(start_download_list, std::ref(context), ids);
  pick.join();
  EXPECT_EQ(thread_count(), threads_before);

  EXPECT_EQ(ids_of(table), (std::vector<std::string>{"w0", "w1"}));
  // Both are in the stored list, even where they came in together and the stop came between.
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back(), 2);
  for (const auto& item : table.snapshot()) {
    EXPECT_EQ(item->name, "Video " + item->id + ".mp4");
    EXPECT_EQ(item->path, dir.path() + "/" + item->name);
    EXPECT_EQ(item->url, url("/s/" + item->id));
    EXPECT_EQ(item->status.load(), Status::queued);
  }
  // What was resolved but not yet queued is dropped, and the ids far down the list never start.
  std::size_t pages = 0;
  for (const auto& request : site.requests()) pages += request.target.starts_with("/watch") ? 1 : 0;
  EXPECT_LT(pages, 16u);
}

TEST_F(ParallelWalk, AStopRaisedBeforehandResolvesNothing) {
  std::atomic<bool> stop{true};
  context.stop = &stop;
  for (const int videos : {1, 4}) {
    context.in_flight.videos = videos;
    start_download_list(context, kList);
    restore_thread(context, kList);
    dl_file(context, url("/watch?v=w0"), true, true);
  }
  EXPECT_TRUE(site.requests().empty());
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_TRUE(saves.empty());
}

TEST_F(ParallelWalk, EveryKindOfResolutionCountsAsRunningUntilItEnds) {
  std::atomic<int> running{0};
  context.running = &running;
  site.set_delay_for("/watch?v=w0", 300);
  struct Row {
    const char* name;
    std::function<void()> resolve;
  } rows[] = {
      {"an address", [this] { dl_file(context, watch_address(context.site, "w0"), true, true); }},
      {"picked videos", [this] { start_download_list(context, {"w0", "w1"}); }},
      {"the restored queue", [this] { restore_thread(context, {"w1", "w0"}); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::thread resolution(row.resolve);
    EXPECT_TRUE(eventually([&] { return running.load() == 1; }));
    resolution.join();
    EXPECT_EQ(running.load(), 0);
  }
}

}  // namespace
}  // namespace zephyra::testing

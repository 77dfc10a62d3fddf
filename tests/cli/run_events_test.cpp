// The run's events as a script reads them: the order of each item's events (from the session's
// news: queued, started, ended), progress at most once a second, and every line parsed back as
// JSON with the fields it promises.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/json_events.h"
#include "cli/run_events.h"

namespace zephyra::cli {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Keeps each event as the JSON line the --json view prints, parsed back.
class RecordingView : public RunView {
 public:
  void item_event(const ItemEvent& event) override { lines.push_back(json::parse(json_line(event))); }
  void summary(const RunSummary& summary) override { lines.push_back(json::parse(json_line(summary))); }
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    for (const auto& line : lines) names.push_back(line.at("event"));
    return names;
  }
  std::vector<json> lines;
};

class Events : public ::testing::Test {
 protected:
  std::shared_ptr<Tinetfile> item(const std::string& id, const std::string& name) {
    auto i = std::make_shared<Tinetfile>();
    i->id = id;
    i->name = name;
    i->path = "/v/" + name;
    items.push_back(i);
    return i;
  }
  void look(milliseconds later = milliseconds(250)) {
    now += later;
    tracker.observe(items);
  }
  // What the session tells of `item`: its addition, a run's start or its end, with the status
  // the item has then.
  void tell(ItemEventKind kind, const std::shared_ptr<Tinetfile>& item) {
    tracker.on_event({kind, item, item->status.load()});
  }

  Clock::time_point now{};
  RecordingView view;
  EventTracker tracker{view, [this] { return now; }};
  std::vector<std::shared_ptr<Tinetfile>> items;
};

TEST_F(Events, AnItemGoesFromQueuedToCompleteWithProgressAtMostOnceASecond) {
  auto video = item("Hn7xT2pQe4M", "Harbour.webm");
  video->total = 1000;
  tell(ItemEventKind::queued, video);
  look();
  video->status = Status::idle;
  tell(ItemEventKind::started, video);
  video->status = Status::receiving;
  for (int step = 1; step <= 10; ++step) {  // 2.5 s of receiving, a look every 250 ms
    video->received = step * 10;
    video->fetched = step * 10;  // as the worker counts them: a run from byte 0
    look();
  }
  video->received = 1000;
  video->fetched = 1000;
  video->status = Status::complete_new;
  tell(ItemEventKind::ended, video);
  look();
  look();  // nothing new
  tracker.observe(items);
  view.summary(tracker.summary());

  EXPECT_EQ(view.events(), (std::vector<std::string>{"queued", "started", "progress", "progress",
                                                      "complete", "summary"}));
  const json& complete = view.lines[4];
  EXPECT_EQ(complete, json::parse(R"({"event":"complete","id":"Hn7xT2pQe4M","name":"Harbour.webm",
      "path":"/v/Harbour.webm","bytes":1000,"total":1000,"status":"complete"})"));
  EXPECT_EQ(view.lines[2].at("bytes"), 40);  // a second after the run started, at 250 ms
  EXPECT_EQ(view.lines[2].at("status"), "receiving");
  const json& summary = view.lines.back();
  EXPECT_EQ(summary.at("items"), 1);
  EXPECT_EQ(summary.at("complete"), 1);
  EXPECT_EQ(summary.at("failed"), 0);
  EXPECT_EQ(summary.at("bytes"), 1000);
  EXPECT_DOUBLE_EQ(summary.at("seconds").get<double>(), 3.25);
}

TEST_F(Events, AFailureCarriesItsReasonAndARetryStartsTheItemAgain) {
  auto video = item("k-2Vb8_LmRw", "Valley.mp4");
  tell(ItemEventKind::queued, video);
  look();
  video->status = Status::idle;
  tell(ItemEventKind::started, video);
  video->status = Status::incomplete;  // queued to cut between two looks
  video->set_failure({.kind = FailureKind::transport, .detail = "connection cut"});
  video->received = 300;
  tell(ItemEventKind::ended, video);
  look();
  tracker.retries({{video, 1, std::chrono::seconds(1)}});
  video->status = Status::queued;
  look();
  video->status = Status::idle;
  tell(ItemEventKind::started, video);
  video->status = Status::open_failed;
  video->set_failure({});
  tell(ItemEventKind::ended, video);
  look();

  EXPECT_EQ(view.events(), (std::vector<std::string>{"queued", "started", "failed", "retry", "started", "failed"}));
  EXPECT_EQ(view.lines[2].at("reason"), "connection cut");
  EXPECT_EQ(view.lines[2].at("status"), "incomplete");
  EXPECT_EQ(view.lines[2].at("bytes"), 300);
  EXPECT_EQ(view.lines[3].at("attempt"), 1);
  EXPECT_EQ(view.lines[3].at("pause"), 1.0);
  EXPECT_EQ(view.lines[5].at("reason"), "open_failed");  // words even where no reason was kept
  EXPECT_FALSE(view.lines[0].contains("reason"));
}

TEST_F(Events, AnItemFoundCompleteOnDiskNeverStarts) {
  auto done = item("P0oWq9zX_cE", "Cake.webm");
  done->status = Status::complete;
  tell(ItemEventKind::queued, done);
  look();
  EXPECT_EQ(view.events(), (std::vector<std::string>{"queued", "complete"}));
}

TEST_F(Events, NamesFromPagesAlwaysGiveValidJsonLines) {
  struct Row {
    const char* name;
    std::string raw;
    std::string read_back;
  } rows[] = {
      {"plain", "Kiwi.mp4", "Kiwi.mp4"},
      {"utf8", "\xc5\x81\xc3\xb3" "d\xc5\xba.flv", "\xc5\x81\xc3\xb3" "d\xc5\xba.flv"},
      {"quotes_and_backslash", "a \"b\" \\ c.mp4", "a \"b\" \\ c.mp4"},
      {"control_bytes", "\x1b[31mred\x07.mp4", "\x1b[31mred\x07.mp4"},
      {"not_utf8", "caf\xe9.mp4", "caf\xef\xbf\xbd.mp4"},  // U+FFFD in its place
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto i = std::make_shared<Tinetfile>();
    i->name = row.raw;
    i->path = "/v/" + row.raw;
    const std::string line = json_line(ItemEvent{EventKind::queued, *i, Status::queued});
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);  // escaped, never raw on a terminal
    const json back = json::parse(line);
    EXPECT_EQ(back.at("name"), row.read_back);
    EXPECT_EQ(back.at("path"), "/v/" + row.read_back);
  }
}

TEST_F(Events, TheSummaryCountsWhatThisRunReceivedNotWhatTheFilesHold) {
  struct Row {
    const char* name;
    int64_t on_disk_before;  // left by an earlier run
    int64_t received;        // the item's count at the end
    int64_t fetched;         // what this run's transfers wrote
  } rows[] = {
      {"resumed to the end", 41'000, 100'000, 59'000},
      {"found complete, nothing moved", 100'000, 100'000, 0},
      {"a changed resource started again from byte 0", 60'000, 100'000, 100'000},
  };
  int64_t moved = 0;
  for (const Row& row : rows) {
    auto video = item(row.name, std::string(row.name) + ".mp4");
    video->received = row.on_disk_before;
    video->total = 100'000;
    moved += row.fetched;
    tell(ItemEventKind::queued, video);
  }
  look();
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i]->status = Status::idle;
    tell(ItemEventKind::started, items[i]);
    items[i]->status = Status::receiving;
    items[i]->received = rows[i].received;
    items[i]->fetched = rows[i].fetched;
    items[i]->status = Status::complete_new;
    tell(ItemEventKind::ended, items[i]);
  }
  look(milliseconds(4000));
  view.summary(tracker.summary());
  EXPECT_EQ(view.lines.back().at("bytes"), moved) << view.lines.back();
  EXPECT_EQ(view.lines.back().at("complete"), 3);
}

// Ctrl-C stops every transfer and leaves its item idle, as a starting one is: the last event of
// each unfinished item says what the signal left.
TEST_F(Events, AnInterruptTellsEachUnfinishedItemWhereItStopped) {
  auto running = item("Run_1", "Running.mp4");
  auto waiting = item("Wait_2", "Waiting.mp4");
  auto finished = item("Done_3", "Done.mp4");
  auto refused = item("Gone_4", "Gone.mp4");
  for (const auto& i : items) tell(ItemEventKind::queued, i);
  look();
  running->status = Status::receiving;
  tell(ItemEventKind::started, running);
  running->total = 1000;
  running->received = 400;
  refused->status = Status::open_failed;
  tell(ItemEventKind::started, refused);
  refused->set_failure({.kind = FailureKind::http_status, .http = 403});
  tell(ItemEventKind::ended, refused);
  look();
  finished->status = Status::complete;
  tell(ItemEventKind::started, finished);  // between the last look and the signal
  finished->status = Status::complete_new;
  tell(ItemEventKind::ended, finished);
  // The stop: queued and running items alike are idle now; a stopped run's end is no end of the
  // item.
  running->status = Status::idle;
  waiting->status = Status::idle;
  tell(ItemEventKind::ended, running);
  tracker.interrupt(items);
  tracker.interrupt(items);  // told once

  std::vector<std::string> told;
  for (const json& line : view.lines)
    told.push_back(line.at("id").get<std::string>() + " " + line.at("event").get<std::string>() +
                   " " + line.at("status").get<std::string>());
  EXPECT_EQ(told, (std::vector<std::string>{
                      "Run_1 queued queued", "Wait_2 queued queued", "Done_3 queued queued",
                      "Gone_4 queued queued", "Run_1 started receiving", "Gone_4 started open_failed",
                      "Gone_4 failed open_failed", "Done_3 started complete", "Done_3 complete complete",
                      "Run_1 interrupted interrupted", "Wait_2 interrupted queued"}));
  const json& stopped = view.lines[9];
  EXPECT_EQ(stopped.at("bytes"), 400);
  EXPECT_EQ(stopped.at("total"), 1000);
}

TEST(ListEntries, WatchEntriesTellTheStreamAndListingEntriesDoNot) {
  const json watch = json::parse(json_line(ListEntry{1, "Hn7xT2pQe4M", "Harbour", "video/webm", 3912337}));
  EXPECT_EQ(watch, json::parse(R"({"number":1,"id":"Hn7xT2pQe4M","title":"Harbour","type":"video/webm","size":3912337})"));
  const json listed = json::parse(json_line(ListEntry{4, "tY5-uI3oPas", "Kiwi", "", -1}));
  EXPECT_EQ(listed, json::parse(R"({"number":4,"id":"tY5-uI3oPas","title":"Kiwi"})"));
}

}  // namespace
}  // namespace zephyra::cli

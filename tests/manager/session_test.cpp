// The session: one step in one order (retries, then the tick, then the history), item events told
// in order with their item and outcome, a changed setting applied at the next step, and what a
// notice makes of an ending. Real runs over the demo site, the settings in a store on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "manager/item_commands.h"
#include "manager/item_ending.h"
#include "manager/session.h"
#include "talvik_proc/download_worker.h"
#include "talvik_proc/sidecar.h"
#include "platform/store/registry_support.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {
namespace {

struct Told {
  ItemEventKind kind;
  Status status;
  bool operator==(const Told&) const = default;
};

void PrintTo(const Told& told, std::ostream* out) {
  static const char* const kinds[] = {"queued", "started", "ended"};
  *out << kinds[static_cast<int>(told.kind)] << "/" << static_cast<int>(told.status);
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.ok());
    ASSERT_TRUE(site.start());
    settings.set(Setting::retries, 0);
    watch = session.observe([this](const SessionEvent& event) {
      told[event.item->name].push_back({event.kind, event.status});
      if (auto news = ending_news(event)) endings.push_back(*news);
    });
  }

  std::shared_ptr<Tinetfile> add(const std::string& route, const std::string& title) {
    EXPECT_EQ(session.table().add_download(site.base_url() + route, dir.path(), title, "mp4", title, 0),
              AddResult::added);
    return session.table().at(session.table().download_count() - 1);
  }

  // Steps, as a front end's loop does, until no item is queued or running and every run that
  // started has told its end.
  void step_until_settled() {
    ASSERT_TRUE(eventually([this] {
      session.step();
      for (const auto& item : session.table().snapshot()) {
        const Status s = item->status.load();
        if (s == Status::queued || is_active(s) || is_request(s)) return false;
      }
      for (const auto& [name, events] : told) {
        const auto count = [&](ItemEventKind kind) { return std::count_if(events.begin(), events.end(), [&](const Told& t) { return t.kind == kind; }); };
        if (count(ItemEventKind::started) != count(ItemEventKind::ended)) return false;
      }
      return true;
    }, std::chrono::seconds(20)));
  }

  registry_test::TemporaryConfig config;
  demo::DemoSite site;
  TempDir dir;
  SettingsModel settings;
  Candidates candidates;
  RecordingShell shell;
  Session session{settings, candidates, shell};
  Session::Observation watch;
  std::map<std::string, std::vector<Told>> told;  // by item name
  std::vector<ItemEnding> endings;
};

TEST_F(SessionTest, EachItemTellsItsEventsInOrderWithItsOutcome) {
  site.add_stream("/whole", 60000, {.seed = 3});
  site.add_stream("/refused", 60000, {.seed = 4, .status = 404});
  add("/whole", "whole");
  add("/refused", "refused");
  // A file found whole on disk comes in complete and never runs.
  ASSERT_EQ(session.table().add_download("", dir.path(), "found", "mp4", "found", 10), AddResult::added);

  step_until_settled();

  const std::map<std::string, std::vector<Told>> expected{
      {"whole.mp4",
       {{ItemEventKind::queued, Status::queued}, {ItemEventKind::started, Status::idle},
        {ItemEventKind::ended, Status::complete_new}}},
      {"refused.mp4",
       {{ItemEventKind::queued, Status::queued}, {ItemEventKind::started, Status::idle},
        {ItemEventKind::ended, Status::open_failed}}},
      {"found.mp4", {{ItemEventKind::queued, Status::complete}}},
  };
  EXPECT_EQ(told, expected);

  // Only a run's end is news for a notice, a failure with its reason.
  ASSERT_EQ(endings.size(), 2u);
  std::map<std::string, const ItemEnding*> by_name;
  for (const ItemEnding& ending : endings) by_name[ending.name] = &ending;
  ASSERT_TRUE(by_name.count("whole.mp4") && by_name.count("refused.mp4"));
  EXPECT_FALSE(by_name["whole.mp4"]->failed);
  EXPECT_TRUE(by_name["refused.mp4"]->failed);
  EXPECT_NE(by_name["refused.mp4"]->reason.find("404"), std::string::npos) << by_name["refused.mp4"]->reason;
}

TEST_F(SessionTest, AStoppedRunEndsWithoutNews) {
  site.add_stream("/slow", 400000, {.seed = 5, .drip_bytes_per_second = 100000});
  auto item = add("/slow", "slow");
  ASSERT_TRUE(eventually([&] {
    session.step();
    return item->status.load() == Status::receiving;
  }));
  DownloadTable& table = session.table();
  pause_command(table, {0});
  // The stopped run ends on its own thread, a little later.
  ASSERT_TRUE(eventually([&] {
    session.step();
    return told["slow.mp4"].size() >= 3;
  }, std::chrono::seconds(20)));
  ASSERT_EQ(told["slow.mp4"].size(), 3u);
  EXPECT_EQ(told["slow.mp4"][2].kind, ItemEventKind::ended);
  EXPECT_FALSE(has_ended(told["slow.mp4"][2].status));
  EXPECT_TRUE(endings.empty());
}

// The session's end stops its runs and joins them: a transfer in the middle is left idle with no
// run behind it, its file what it counted and its sidecar whole, and a later run resumes it.
TEST_F(SessionTest, ItsEndStopsAndJoinsItsRunsLeavingThemResumable) {
  constexpr int64_t kSize = 400000;
  site.add_stream("/long", kSize, {.seed = 6, .drip_bytes_per_second = 100000});
  std::shared_ptr<Tinetfile> item;
  {
    auto own = std::make_unique<Session>(settings, candidates, shell);
    ASSERT_EQ(own->table().add_download(site.base_url() + "/long", dir.path(), "long", "mp4", "long", 0),
              AddResult::added);
    item = own->table().at(0);
    ASSERT_TRUE(eventually([&] {
      own->step();
      return item->status.load() == Status::receiving && item->received.load() > 0;
    }));
  }
  EXPECT_EQ(item->status.load(), Status::idle);
  {
    std::lock_guard lock(item->io_mutex);
    EXPECT_EQ(item->active_run, 0u);
    EXPECT_EQ(item->outfile, nullptr);
  }
  const int64_t received = item->received.load();
  ASSERT_GT(received, 0);
  ASSERT_LT(received, kSize);
  EXPECT_EQ(read_file(item->path), demo::stream_bytes(6, 0, received));
  const auto sidecar = read_sidecar(sidecar_path(folder_of(item->path), item->id));
  ASSERT_TRUE(sidecar.has_value());
  EXPECT_EQ(sidecar->total, kSize);
  EXPECT_EQ(sidecar->path, item->path);

  ASSERT_EQ(start_stopped(item, start_worker), StartResult::started);
  ASSERT_TRUE(eventually([&] { return has_ended(item->status.load()); }, std::chrono::seconds(20)));
  EXPECT_TRUE(is_complete(item->status.load()));
  EXPECT_EQ(read_file(item->path), demo::stream_bytes(6, 0, kSize));
}

// Retries come first in a step: an item whose pause is over is started by that very step, not
// left for the next one.
TEST_F(SessionTest, ARetryWhoseTimeCameIsStartedByTheSameStep) {
  site.add_stream("/cut", 60000, {.seed = 6, .cut_after = 1000, .faulty_answers = 1});
  RetryClock::time_point now{};
  session.set_retry_clock([&now] { return now; }, 1.0);
  settings.set(Setting::retries, 1);
  auto item = add("/cut", "cut");
  // The first run is cut; the step after its end decides the retry.
  ASSERT_TRUE(eventually([&] {
    session.step();
    return session.retries().pending(item).has_value();
  }));
  EXPECT_EQ(item->status.load(), Status::incomplete);
  now += std::chrono::minutes(5);
  const StepResult step = session.step();
  EXPECT_EQ(step.started, 1);
  EXPECT_TRUE(is_active(item->status.load()) || has_ended(item->status.load()));
  step_until_settled();
  EXPECT_EQ(item->status.load(), Status::complete_new);
}

// The network came back: a retry that would wait its pause starts at the very next step. The
// clock stands still, so nothing but the network's return makes it due.
TEST_F(SessionTest, TheNetworksReturnStartsAWaitingRetryAtOnce) {
  site.add_stream("/cut", 60000, {.seed = 6, .cut_after = 1000, .faulty_answers = 1});
  const RetryClock::time_point now{};
  session.set_retry_clock([now] { return now; }, 1.0);
  settings.set(Setting::retries, 3);
  auto item = add("/cut", "cut");
  ASSERT_TRUE(eventually([&] {
    session.step();
    return session.retries().pending(item).has_value();
  }));
  EXPECT_EQ(session.step().started, 0);  // its pause is not over
  EXPECT_EQ(item->status.load(), Status::incomplete);

  session.network_back();
  EXPECT_EQ(session.step().started, 1);
  step_until_settled();
  EXPECT_EQ(item->status.load(), Status::complete_new);
  EXPECT_EQ(read_file(item->path), demo::stream_bytes(6, 0, 60000));
}

// What ended complete is handed to the history once, by the step that saw it.
TEST_F(SessionTest, TheHistoryHearsEachCompletionOnce) {
  site.add_stream("/one", 30000, {.seed = 7});
  site.add_stream("/two", 30000, {.seed = 8});
  std::vector<std::string> recorded;
  session.set_history_sink([&recorded](std::vector<HistoryEntry> entries) {
    for (const HistoryEntry& entry : entries) recorded.push_back(entry.id);
  });
  add("/one", "one");
  add("/two", "two");
  step_until_settled();
  session.step();
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, (std::vector<std::string>{"one", "two"}));
}

// A changed value reaches the session's policies at the next step, whichever thread changed it.
// Each run of an item is one try, in order: its outcome, its reason and the bytes that run
// moved; a cut run's retry resumes, so the two tries' bytes make the file once.
TEST_F(SessionTest, EveryRunOfAnItemIsATryWithItsOutcomeReasonAndBytes) {
  site.add_stream("/cut", 60000, {.seed = 6, .cut_after = 1000, .faulty_answers = 1});
  site.add_stream("/refused", 60000, {.seed = 4, .status = 503});
  RetryClock::time_point now{};
  session.set_retry_clock([&now] { return now; }, 1.0);
  settings.set(Setting::retries, 1);
  const auto before = ItemTry::Clock::now();
  auto cut = add("/cut", "cut");
  auto refused = add("/refused", "refused");
  // The retries' time comes once both first runs have told their ends: a retry started before
  // that would be the status the end reads.
  const auto first_ended = [&](const std::shared_ptr<Tinetfile>& item) {
    const auto tries = session.tries().of(*item);
    return tries.size() == 1 && tries.front().ended.has_value();
  };
  ASSERT_TRUE(eventually([&] {
    session.step();
    return session.retries().pending(cut).has_value() && session.retries().pending(refused).has_value() &&
           first_ended(cut) && first_ended(refused);
  }));
  now += std::chrono::minutes(5);
  step_until_settled();
  ASSERT_EQ(cut->status.load(), Status::complete_new);

  const struct {
    std::shared_ptr<Tinetfile> item;
    std::vector<Status> outcomes;
    std::vector<FailureKind> reasons;
    std::vector<int64_t> bytes;
  } rows[] = {
      {cut, {Status::incomplete, Status::complete_new}, {FailureKind::cut_short, FailureKind::none}, {1000, 59000}},
      {refused, {Status::open_failed, Status::open_failed}, {FailureKind::http_status, FailureKind::http_status}, {0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item->name);
    const std::vector<ItemTry> tries = session.tries().of(*row.item);
    ASSERT_EQ(tries.size(), row.outcomes.size());
    auto last_end = before;
    for (std::size_t i = 0; i < tries.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tries[i].outcome, row.outcomes[i]);
      EXPECT_EQ(tries[i].failure.kind, row.reasons[i]);
      EXPECT_EQ(tries[i].bytes, row.bytes[i]);
      ASSERT_TRUE(tries[i].ended.has_value());
      // One after another: no try starts before the one before it ended.
      EXPECT_LE(last_end, tries[i].started);
      EXPECT_LE(tries[i].started, *tries[i].ended);
      last_end = *tries[i].ended;
    }
    if (row.item == refused) EXPECT_EQ(tries.back().failure.http, 503);
  }
}

// The tries kept are the last ones; an item's try is open from its start to its end.
TEST(TryHistory, KeepsTheLastTriesOfEachItem) {
  auto moments = std::make_shared<int>(0);
  TryHistory history([moments] { return ItemTry::Clock::time_point(std::chrono::seconds(++*moments)); });
  auto item = std::make_shared<Tinetfile>();
  auto other = std::make_shared<Tinetfile>();
  const int runs = static_cast<int>(TryHistory::kTriesKept) + 5;
  for (int run = 0; run < runs; ++run) {
    history.started(item, item->fetched.load());
    ASSERT_FALSE(history.of(*item).back().ended.has_value());
    item->fetched += run;
    item->status = run % 2 ? Status::incomplete : Status::open_failed;
    history.ended(item);
  }
  history.ended(other);  // no try of it started: nothing to end
  const std::vector<ItemTry> tries = history.of(*item);
  ASSERT_EQ(tries.size(), TryHistory::kTriesKept);
  for (std::size_t i = 0; i < tries.size(); ++i) {
    const int run = runs - static_cast<int>(TryHistory::kTriesKept) + static_cast<int>(i);
    SCOPED_TRACE(run);
    EXPECT_EQ(tries[i].bytes, run);
    EXPECT_EQ(tries[i].outcome, run % 2 ? Status::incomplete : Status::open_failed);
    EXPECT_EQ(tries[i].started, ItemTry::Clock::time_point(std::chrono::seconds(2 * run + 1)));
    EXPECT_EQ(tries[i].ended, ItemTry::Clock::time_point(std::chrono::seconds(2 * run + 2)));
  }
  EXPECT_TRUE(history.of(*other).empty());
}

TEST_F(SessionTest, AChangedSettingHoldsFromTheNextStep) {
  settings.set(Setting::connections, 3);
  settings.set(Setting::retries, 7);
  session.step();
  EXPECT_EQ(session.run_policy().segments.connections, 3);
  EXPECT_EQ(session.retries().retries(), 7);

  std::thread other([this] {
    settings.set(Setting::connections, 99);  // more than a file may have
    settings.set(Setting::retries, 2);
  });
  other.join();
  session.step();
  EXPECT_EQ(session.run_policy().segments.connections, kMaxConnectionsPerFile);
  EXPECT_EQ(session.retries().retries(), 2);

  // The receive limit is the session's: the runs it starts share it, no one else does.
  session.set_receive_limit(5000);
  const RunPolicy policy = session.run_policy();
  ASSERT_TRUE(policy.receive_limit);
  EXPECT_EQ(policy.receive_limit->bytes_per_second(), 5000);
}

}  // namespace
}  // namespace zephyra::testing

// The main window's queue never waits for its 2-second tick: with Timer2 stopped, every run's
// end hands its place to the next queued item at once, the limit of active downloads holds at
// every moment (the site's record of stream answers shows it), and a pause or a delete the user
// made meanwhile still wins over that step.
#include <QtTest>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Unit1/Unit1.h"
#include "demo_site/video_pages.h"
#include "manager/item_commands.h"
#include "resolve/resolver.h"
#include "platform/store/registry_support.h"
#include "support/answers_at_once.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra {
namespace {

using zephyra::testing::most_at_once;

constexpr int64_t kVideoBytes = 64 * 1024;
constexpr const char* kTransferAgent = "IExplorer";  // the worker's

bool is_transfer(const demo::StreamAnswer& answer) { return answer.whole && answer.agent == kTransferAgent; }

}  // namespace

class QueueWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  // A fresh folder and site for each test: the site's record then holds that test's transfers.
  std::unique_ptr<testing::TempDir> dir_;
  std::unique_ptr<demo::DemoSite> site_;
  std::vector<demo::DemoVideo> videos_;
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form_;
  int timer2_fired_ = 0;

  DownloadTable& table() { return state_->table; }

  // Queues the first `count` videos in their order.
  void queue(int count) {
    for (int i = 0; i < count; ++i) {
      const auto& video = videos_[static_cast<std::size_t>(i)];
      QVERIFY(table().add_download(site_->base_url() + demo::stream_path(video, 0), dir_->path(),
                                   video.title, "mp4", video.id, kVideoBytes) == AddResult::added);
    }
  }
  // One scheduler step as the tick runs it, with the tick's timer left stopped.
  void one_step() {
    form_->Timer2Timer();
    form_->Timer2->stop();
  }
  std::vector<demo::StreamAnswer> transfers() const {
    std::vector<demo::StreamAnswer> whole;
    for (const auto& answer : site_->stream_answers())
      if (is_transfer(answer)) whole.push_back(answer);
    std::sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.began < b.began; });
    return whole;
  }
  int transfers_of(const demo::DemoVideo& video) const {
    int n = 0;
    for (const auto& answer : transfers()) n += answer.path == demo::stream_path(video, 0);
    return n;
  }
  CommandResult command(ItemCommand which, std::vector<int> rows) {
    CommandContext context{table(), rows.front(), rows, shell_, state_->resolver.site, &state_->queue, nullptr};
    return run_item_command(which, context, state_->session.starter());
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    for (int i = 0; i < 6; ++i)
      videos_.push_back({"queue-" + std::to_string(i), "Queued " + std::to_string(i),
                         {{"medium", "video/mp4", kVideoBytes, static_cast<uint32_t>(900 + i)}}});
  }

  void init() {
    dir_ = std::make_unique<testing::TempDir>();
    site_ = std::make_unique<demo::DemoSite>();
    demo::add_video_site(*site_, videos_);
    QVERIFY(site_->start());
    const std::string host = "127.0.0.1:" + std::to_string(site_->port());
    state_ = std::make_unique<AppState>(VideoSite{host, host}, "http://vendor.invalid", shell_);
    form_ = std::make_unique<TForm1>(*state_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->Timer1Timer();  // the first tick's start-up work: it loads the settings, starts Timer2
    form_->Timer2->stop();
    timer2_fired_ = 0;
    connect(form_->Timer2, &QTimer::timeout, this, [this] { ++timer2_fired_; });
  }

  void cleanup() {
    // No worker outlives the test's table.
    for (const auto& item : table().snapshot()) stop_transfer(*item);
    for (const auto& item : table().snapshot())
      QVERIFY(testing::eventually([&] { return item.use_count() <= 2; }));
    form_.reset();
    state_.reset();
    site_.reset();
    dir_.reset();
  }

  void next_item_starts_when_a_run_ends_without_the_tick_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("items");
    QTest::newRow("one at a time") << 1 << 4;
    QTest::newRow("two at a time") << 2 << 6;
  }
  void next_item_starts_when_a_run_ends_without_the_tick() {
    QFETCH(int, limit);
    QFETCH(int, items);
    state_->settings.set(Setting::maxdls, limit);
    queue(items);
    one_step();
    QCOMPARE(static_cast<int>(table().snapshot().size()), items);
    // Only the ends of the runs can start the rest: the tick is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto& item : table().snapshot())
            if (!is_complete(item->status.load())) return false;
          return true;
        }(),
        30000);
    QCOMPARE(timer2_fired_, 0);
    QVERIFY(!form_->Timer2->isActive());
    const auto done = transfers();
    QCOMPARE(static_cast<int>(done.size()), items);
    QVERIFY(most_at_once(done) <= limit);
    if (limit == 1)
      for (std::size_t i = 0; i < done.size(); ++i) {
        QCOMPARE(QString::fromStdString(done[i].path),
                 QString::fromStdString(demo::stream_path(videos_[i], 0)));  // the queue's order
        if (i > 0) QVERIFY(done[i].began > done[i - 1].finished);
      }
  }

  void a_pause_and_a_delete_win_over_the_step_at_a_runs_end() {
    state_->settings.set(Setting::maxdls, 2);
    queue(5);
    one_step();  // items 0 and 1 run
    // Before any run's end is heard here: the steps they post wait for this thread.
    QCOMPARE(command(ItemCommand::pause, {2}).items, 1);  // paused, it holds a place
    QCOMPARE(command(ItemCommand::delete_item, {3}).items, 1);
    QCOMPARE(table().download_count(), 4);
    const auto last = table().at(3);
    QCOMPARE(QString::fromStdString(last->id), QString::fromStdString(videos_[4].id));
    QTRY_VERIFY_WITH_TIMEOUT(is_complete(last->status.load()), 30000);
    QCOMPARE(timer2_fired_, 0);
    QVERIFY(table().at(2)->status.load() == Status::idle);
    QCOMPARE(transfers_of(videos_[2]), 0);
    QCOMPARE(transfers_of(videos_[3]), 0);
    QCOMPARE(transfers_of(videos_[4]), 1);
    // The paused item kept its place: the last one started only when both runs had ended.
    const auto done = transfers();
    QCOMPARE(done.size(), std::size_t{3});
    QVERIFY(done[2].began > done[0].finished && done[2].began > done[1].finished);
  }

  // Picked videos, as the pick dialog hands them over: each starts once it is queued and a
  // place is free, without waiting for the tick either.
  void picked_videos_start_as_they_are_queued_without_the_tick() {
    state_->settings.set(Setting::maxdls, 2);
    state_->settings.set(Setting::dirtosave, dir_->path());
    std::vector<std::string> ids;
    for (const auto& video : videos_) ids.push_back(video.id);
    std::jthread pick([this, ids] { start_download_list(state_->resolver, ids); });
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          const auto items = table().snapshot();
          if (items.size() != videos_.size()) return false;
          for (const auto& item : items)
            if (!is_complete(item->status.load())) return false;
          return true;
        }(),
        30000);
    QCOMPARE(timer2_fired_, 0);
    const auto done = transfers();
    QCOMPARE(done.size(), videos_.size());
    QVERIFY(most_at_once(done) <= 2);
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::QueueWindowTest)
#include "queue_window_test.moc"

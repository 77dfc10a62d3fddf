// Failed downloads come back in the real main window, as zephyra-cli's do: a transfer the local
// site cuts once, or answers a 500 once, is queued again and resumed to an exact file; a 404 and
// a stored `retries` of 0 are final; the row's tool tip tells the wait; a pause or a delete
// during the wait wins; a site away for a few seconds is outlasted. The pauses are shortened by
// the window's scale where the test is not about them, and the test runs the scheduler tick
// itself, so nothing waits for the two-second timer.
#include <QApplication>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "Unit1/network_return.h"
#include "demo_site/video_pages.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

Q_DECLARE_METATYPE(zephyra::demo::StreamOptions)

namespace zephyra {

namespace {

constexpr int64_t kSize = 600'001;
constexpr uint32_t kSeed = 77;

bool ended_complete(const Tinetfile& item) { return is_complete(item.status.load()); }

}  // namespace

class RetryWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  demo::DemoSite site_;
  RecordingShell shell_;
  // One video with one stream: the one every quality setting chooses.
  const demo::DemoVideo video_{"r3try-Win_0", "Retry Window", {{"medium", "video/mp4", kSize, kSeed}}};
  const std::string stream_ = demo::stream_path(video_, 0);
  // Resolver threads may outlive a test; the state they use stays until the process ends.
  std::vector<std::unique_ptr<AppState>> states_;
  std::vector<std::unique_ptr<TForm1>> forms_;

  std::string host() const { return "127.0.0.1:" + std::to_string(site_.port()); }

  void serve(const demo::StreamOptions& options) {
    site_.add_stream(stream_, kSize, options);
    site_.clear_requests();
  }
  std::size_t stream_requests() const { return site_.requests_for(stream_).size(); }

  // A started window (its first tick ran: the settings are loaded) whose scheduler tick only
  // the test runs.
  TForm1& open_window(double retry_pause_scale) {
    for (auto& earlier : forms_) {
      earlier->Timer1->stop();
      earlier->Timer2->stop();
      earlier->close();
    }
    states_.push_back(std::make_unique<AppState>(VideoSite{host(), host()}, "http://vendor.invalid", shell_));
    forms_.push_back(std::make_unique<TForm1>(*states_.back(), nullptr, retry_pause_scale));
    TForm1& form = *forms_.back();
    form.check_version = {};
    form.show();
    [&form] { QTRY_VERIFY_WITH_TIMEOUT(form.Timer2->isActive(), 5000); }();
    form.Timer2->stop();
    form.Edit2->setText(QString::fromStdString(home_.file("videos" + std::to_string(forms_.size()))));
    return form;
  }
  static void tick(TForm1& form) {
    form.Timer2Timer();
    form.Timer2->stop();
  }
  std::shared_ptr<Tinetfile> queue_video(TForm1& form) {
    form.send_addresses({"http://" + host() + "/watch?v=" + video_.id});
    AppState& state = *states_.back();
    [&state] { QTRY_COMPARE_WITH_TIMEOUT(state.table.download_count(), 1, 20000); }();
    return state.table.at(0);
  }
  static QString tooltip(TForm1& form) {
    form.update_list();  // the rows as a display tick now would show them
    return form.downloadlist->row_index(0).data(Qt::ToolTipRole).toString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::add_video_site(site_, {video_});
    QVERIFY(site_.start());
  }

  // The size probe takes the stream's first answer whole; the fault meets the transfer's.
  void a_passing_fault_is_retried_and_a_refusal_is_final_data() {
    QTest::addColumn<demo::StreamOptions>("stream");
    QTest::addColumn<int>("stored_retries");  // -1: nothing stored, the default 3
    QTest::addColumn<int>("ending");          // the status that stays, when not complete
    QTest::addColumn<bool>("resumed");        // a retry went on with a range request
    QTest::newRow("cut once") << demo::StreamOptions{.seed = kSeed, .cut_after = 250'000, .faulty_answers = 1,
                                                     .whole_answers_first = 1}
                              << -1 << int(Status::complete) << true;
    QTest::newRow("500 once") << demo::StreamOptions{.seed = kSeed, .status = 500, .faulty_answers = 1,
                                                     .whole_answers_first = 1}
                              << -1 << int(Status::complete) << false;
    QTest::newRow("cut once, retries 0 stored")
        << demo::StreamOptions{.seed = kSeed, .cut_after = 250'000, .faulty_answers = 1, .whole_answers_first = 1}
        << 0 << int(Status::incomplete) << false;
    QTest::newRow("404 is final") << demo::StreamOptions{.seed = kSeed, .status = 404, .faulty_answers = 5,
                                                         .whole_answers_first = 1}
                                  << -1 << int(Status::open_failed) << false;
  }
  void a_passing_fault_is_retried_and_a_refusal_is_final() {
    QFETCH(demo::StreamOptions, stream);
    QFETCH(int, stored_retries);
    QFETCH(int, ending);
    QFETCH(bool, resumed);
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    if (stored_retries >= 0) QVERIFY(RegistryKey::open(kSettingsKey)->write_integer("retries", stored_retries));
    serve(stream);
    TForm1& form = open_window(0.01);
    const auto item = queue_video(form);
    QVERIFY(item != nullptr);

    if (ending == int(Status::complete)) {
      QTRY_VERIFY_WITH_TIMEOUT((tick(form), ended_complete(*item)), 30000);
      QVERIFY(testing::read_file(item->path) == demo::stream_bytes(kSeed, 0, kSize));
    } else {
      QTRY_COMPARE_WITH_TIMEOUT((tick(form), int(item->status.load())), ending, 30000);
      // Ticks well past every pause bring no new run.
      const std::size_t asked = stream_requests();
      for (int i = 0; i < 5; ++i) {
        QTest::qWait(60);
        tick(form);
      }
      QCOMPARE(int(item->status.load()), ending);
      QCOMPARE(stream_requests(), asked);
      QVERIFY2(!tooltip(form).contains("retrying"), qPrintable(tooltip(form)));
      if (ending == int(Status::open_failed)) QVERIFY(!QFile::exists(QString::fromStdString(item->path)));
    }
    bool ranged = false;
    for (const auto& request : site_.requests_for(stream_)) ranged = ranged || !request.header("Range").empty();
    QCOMPARE(ranged, resumed);
  }

  // Cut twice: the tool tip tells each wait and which try comes, then the file is whole.
  void the_row_tells_when_it_is_tried_again() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    serve({.seed = kSeed, .cut_after = 200'000, .faulty_answers = 2, .whole_answers_first = 1});
    TForm1& form = open_window(0.5);  // pauses of 1 s and 3 s
    const auto item = queue_video(form);
    QVERIFY(item != nullptr);

    QTRY_VERIFY2_WITH_TIMEOUT((tick(form), tooltip(form).contains("try 1")), qPrintable(tooltip(form)), 30000);
    QVERIFY2(tooltip(form).endsWith("\nretrying in 1 s (try 1 of 3)"), qPrintable(tooltip(form)));
    QCOMPARE(item->status.load(), Status::incomplete);
    form.Timer1Timer();  // the row a screen reader reads says the same
    QVERIFY(form.downloadlist->row_index(0).data(Qt::AccessibleDescriptionRole).toString().contains("try 1 of 3"));

    QTRY_VERIFY2_WITH_TIMEOUT((tick(form), tooltip(form).contains("try 2")), qPrintable(tooltip(form)), 30000);
    QVERIFY2(tooltip(form).endsWith("\nretrying in 3 s (try 2 of 3)"), qPrintable(tooltip(form)));
    QTRY_VERIFY_WITH_TIMEOUT((tick(form), ended_complete(*item)), 30000);
    QVERIFY(!tooltip(form).contains("retrying"));
    QVERIFY(testing::read_file(item->path) == demo::stream_bytes(kSeed, 0, kSize));
  }

  // The site goes away mid-transfer and comes back on the same port a few seconds later: the
  // cut is retried, the refused connection the first retry meets is retried with a longer
  // pause, and the file ends whole. The pauses are the real ones.
  void a_blip_of_the_site_is_outlasted() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    serve({.seed = kSeed, .drip_bytes_per_second = 200'000});
    TForm1& form = open_window(1.0);
    const auto item = queue_video(form);
    QVERIFY(item != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT((tick(form), item->received.load() > 100'000), 30000);
    const int port = site_.port();
    site_.stop();

    QTRY_VERIFY2_WITH_TIMEOUT(tooltip(form).contains("try 2 of 3"), qPrintable(tooltip(form)), 30000);
    QVERIFY2(tooltip(form).startsWith("could not reach the server\n"), qPrintable(tooltip(form)));
    QVERIFY(site_.start(port));
    QTRY_VERIFY_WITH_TIMEOUT((tick(form), ended_complete(*item)), 60000);
    QVERIFY(testing::read_file(item->path) == demo::stream_bytes(kSeed, 0, kSize));
    QVERIFY(!tooltip(form).contains("retrying"));
  }

  // The desktop says the network is back: a retry that would wait minutes starts at once.
  void the_networks_return_starts_a_waiting_retry() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    serve({.seed = kSeed, .cut_after = 250'000, .faulty_answers = 1, .whole_answers_first = 1});
    TForm1& form = open_window(100.0);  // a first pause of 200 s
    const auto item = queue_video(form);
    QVERIFY(item != nullptr);
    QTRY_VERIFY2_WITH_TIMEOUT((tick(form), tooltip(form).contains("try 1 of 3")), qPrintable(tooltip(form)), 30000);
    auto* network = form.findChild<NetworkReturn*>();
    QVERIFY(network != nullptr);
    network->changed(QNetworkInformation::Reachability::Disconnected);
    tick(form);
    QCOMPARE(item->status.load(), Status::incomplete);  // going away changes nothing
    network->changed(QNetworkInformation::Reachability::Online);
    QTRY_VERIFY_WITH_TIMEOUT(ended_complete(*item), 30000);
    QVERIFY(testing::read_file(item->path) == demo::stream_bytes(kSeed, 0, kSize));
  }

  // The user's word comes last and wins: a paused or deleted item is never queued again.
  void a_pause_or_a_delete_during_the_wait_wins_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("pause") << false;
    QTest::newRow("delete item") << true;
  }
  void a_pause_or_a_delete_during_the_wait_wins() {
    QFETCH(bool, deleted);
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    serve({.seed = kSeed, .cut_after = 250'000, .faulty_answers = 1, .whole_answers_first = 1});
    TForm1& form = open_window(0.2);
    const auto item = queue_video(form);
    QVERIFY(item != nullptr);
    QTRY_VERIFY2_WITH_TIMEOUT((tick(form), tooltip(form).contains("retrying")), qPrintable(tooltip(form)), 30000);

    form.Timer1Timer();
    form.downloadlist->setCurrentRow(0);
    if (deleted)
      form.deletefile1Click();
    else
      form.pause1Click();
    const std::size_t asked = stream_requests();
    QTest::qWait(300);  // past the retry's time
    for (int i = 0; i < 3; ++i) {
      tick(form);
      QTest::qWait(50);
    }
    QCOMPARE(stream_requests(), asked);
    if (deleted) {
      QCOMPARE(states_.back()->table.download_count(), 0);
      QCOMPARE(item->status.load(), Status::incomplete);
    } else {
      QCOMPARE(item->status.load(), Status::idle);
      QVERIFY2(!tooltip(form).contains("retrying"), qPrintable(tooltip(form)));
    }
    QCOMPARE(testing::read_file(item->path).size(), std::size_t{250'000});
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::RetryWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "retry_window_test.moc"

// A download on several connections in the real main window, against the local site: the row,
// its read-out and the progress under the list count every byte received for the item, in its
// file and in the parts beside it.
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>

#include "Unit1/Unit1.h"
#include "demo_site/demo_site.h"
#include "platform/store/registry_support.h"
#include "support/stream_on_disk.h"
#include "support/temp_dir.h"
#include "talvik_proc/item_life.h"

namespace zephyra {

namespace {

constexpr int64_t kSize = 3 << 20;
constexpr int64_t MiB = 1 << 20;
// A write under way on each connection, not yet counted, and the label's rounding to 0.01 MiB.
constexpr int64_t kInFlight = kMaxConnectionsPerFile * static_cast<int64_t>(inet::kReadChunk);
constexpr int64_t kRounding = MiB / 200 + 1;

}  // namespace

class SegmentedRowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  RecordingShell shell_;
  demo::DemoSite site_;
  testing::TempDir dir_;

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    // Each connection held to 256 KiB/s: the parts hold most of the file's bytes for a while.
    site_.add_stream("/v/clip", kSize, {.seed = 5, .drip_bytes_per_second = MiB / 4, .etag = "\"r1\""});
    QVERIFY(site_.start());
  }

  void the_progress_counts_the_parts() {
    AppState state(VideoSite{"127.0.0.1:1", "127.0.0.1:1"}, "http://vendor.invalid", shell_);
    // Parts tried on a file this small, a decision every 100 ms.
    state.session.set_connection_thresholds({.min_left = 512 << 10,
                                             .min_part = 128 << 10,
                                             .measure = std::chrono::milliseconds(100),
                                             .soon = std::chrono::milliseconds(400)});
    TForm1 form(state);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Timer1Timer();
    form.Timer1->stop();
    form.Timer2->stop();
    QCOMPARE(state.table.add_download(site_.base_url() + "/v/clip", dir_.path(), "clip", "mp4", "vid", kSize,
                                      "clip.mp4"),
             AddResult::added);
    const auto item = state.table.at(0);
    const std::string output = dir_.file("clip.mp4");
    form.Timer2Timer();
    form.Timer1Timer();
    form.downloadlist->setCurrentRow(0);
    // The row's details are open meanwhile: the tick keeps their connections.
    form.details1Click();
    auto* details = form.findChild<DetailsDialog*>();
    QVERIFY(details != nullptr);
    int most_connections_shown = 0;

    int ticks = 0;
    int64_t most_beyond_file = 0;
    while (item->status.load() != Status::complete_new && is_active(item->status.load())) {
      QTest::qWait(50);
      const testing::StreamOnDisk before = testing::stream_on_disk(output);
      form.Timer1Timer();
      // "1.23 / 3Mb." under the list and "clip.mp4, receiving, 41%, 1.23 Mb., ..." read out: what
      // the row counted, read from the item when asked.
      const QString label = form.Label3->text();
      const QString read_out = form.downloadlist->row_index(0).data(Qt::AccessibleTextRole).toString();
      const int64_t after = testing::stream_on_disk(output).all;
      if (item->status.load() != Status::receiving) continue;
      most_connections_shown = std::max(most_connections_shown, details->connections->text().toInt());
      const QRegularExpressionMatch in_label = QRegularExpression("^([0-9.]+) / 3Mb\\.$").match(label);
      const QRegularExpressionMatch in_row = QRegularExpression("receiving, [0-9]+%, ([0-9.]+) Mb\\.").match(read_out);
      if (!in_label.hasMatch()) break;  // complete meanwhile
      QVERIFY2(in_row.hasMatch(), qPrintable(read_out));
      ++ticks;
      for (const QString& shown_text : {in_label.captured(1), in_row.captured(1)}) {
        const auto shown = static_cast<int64_t>(shown_text.toDouble() * MiB);
        const QString seen = label + " | " + read_out + QString(": %1 bytes on disk before, %2 in the file, %3 after")
                                                            .arg(before.all).arg(before.file).arg(after);
        QVERIFY2(shown + kInFlight + kRounding >= before.all, qPrintable(seen));
        QVERIFY2(shown <= after + kRounding, qPrintable(seen));
        most_beyond_file = std::max(most_beyond_file, shown - before.file);
      }
    }
    QTRY_COMPARE_WITH_TIMEOUT(item->status.load(), Status::complete_new, 30000);
    QVERIFY(ticks > 5);
    QVERIFY2(most_beyond_file > kSize / 3, qPrintable(QString::number(most_beyond_file)));
    form.Timer1Timer();
    QCOMPARE(form.Label3->text(), QString("download complete"));
    // More than the main connection was shown, and never more than the site served at once.
    QVERIFY2(most_connections_shown > 1, qPrintable(QString::number(most_connections_shown)));
    QVERIFY(most_connections_shown <= site_.most_answers_at_once("/v/clip"));
    QCOMPARE(details->connections->text(), QString("none open"));
    QCOMPARE(details->tries->topLevelItemCount(), 1);
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::SegmentedRowTest)
#include "segmented_row_test.moc"

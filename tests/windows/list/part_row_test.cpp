// Another site's HLS playlist typed into the real main window, against the local site (the same
// server under the name localhost): its row counts the parts while the size is unknown, a part
// that fails names itself as the others' reasons do, and start goes on from the parts kept.
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>

#include "Unit1/Unit1.h"
#include "demo_site/demo_site.h"
#include "manager/settings_table.h"
#include "platform/store/registry_support.h"
#include "support/media_maker.h"
#include "support/temp_dir.h"
#include "talvik_proc/item_life.h"

namespace zephyra {

namespace fs = std::filesystem;

class PartRowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  RecordingShell shell_;
  demo::DemoSite site_;
  testing::TempDir media_;
  testing::TempDir videos_;
  std::string hls_;  // the playlist's folder

  // Every file of the playlist's folder at /hls/NAME; `broken` answers 404 instead.
  void serve_playlist(const std::string& broken) {
    for (const auto& entry : fs::directory_iterator(hls_)) {
      const std::string name = entry.path().filename().string();
      demo::StreamOptions options;
      options.content_type = name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t";
      if (name == broken) options.status = 404;
      QVERIFY(site_.add_file("/hls/" + name, entry.path().string(), options));
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    const testing::MadeMedia clip = testing::make_clip(media_.path(), {.seconds = 4});
    QVERIFY2(clip.ok(), clip.error.c_str());
    hls_ = media_.file("hls");
    fs::create_directories(hls_);
    const testing::MadeMedia hls = testing::make_hls(clip.path, hls_);
    QVERIFY2(hls.ok(), hls.error.c_str());
    QVERIFY(fs::exists(hls_ + "/seg003.ts"));
    QVERIFY(!fs::exists(hls_ + "/seg004.ts"));
    serve_playlist("seg003.ts");
    QVERIFY(site_.start());
  }

  void a_stream_of_parts_reads_by_its_parts_and_goes_on_from_them() {
    const std::string site = "127.0.0.1:" + std::to_string(site_.port());
    AppState state(VideoSite{site, site}, "http://vendor.invalid", shell_);
    state.settings.set(Setting::retries, 0);  // the failure stays to be looked at
    TForm1 form(state);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Edit2->setText(QString::fromStdString(videos_.path()));
    const std::string address = "http://localhost:" + std::to_string(site_.port()) + "/hls/index.m3u8";
    form.Edit1->setText(QString::fromStdString(address));
    form.BitBtn1Click();

    QTRY_COMPARE_WITH_TIMEOUT(state.table.download_count(), 1, 20000);
    const auto item = state.table.at(0);
    QCOMPARE(item->address, address);
    QTRY_VERIFY_WITH_TIMEOUT(is_failed(item->status.load()), 60000);
    QCOMPARE(item->parts_total.load(), int64_t{4});
    QCOMPARE(item->parts_done.load(), int64_t{3});
    QCOMPARE(item->total.load(), int64_t{0});
    form.Timer1Timer();
    form.downloadlist->setCurrentRow(0);
    form.Timer1Timer();

    const QModelIndex row = form.downloadlist->row_index(0);
    QCOMPARE(row.data(DownloadListModel::PercentRole).toInt(), 75);
    const QString read_out = row.data(Qt::AccessibleTextRole).toString();
    QVERIFY2(read_out.startsWith("index.mp4, ") && read_out.contains(", 75%, ") && read_out.endsWith(", 3 of 4 parts"),
             qPrintable(read_out));
    // The reason names the part, as any other reason reads.
    const QString tip = row.data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith("segment 4 of 4: ") && tip.contains("404"), qPrintable(tip));
    QVERIFY2(form.Label3->text().endsWith("Mb., 3 of 4 parts"), qPrintable(form.Label3->text()));
    QCOMPARE(form.pbar1->value(), 75);

    // Mended at the server, start takes the row again: the whole parts stay, the last is fetched.
    serve_playlist("");
    const std::size_t first_asked = site_.requests_for("/hls/seg000.ts").size();
    form.downloadlist->setCurrentRow(0);
    form.start1Click();
    QTRY_VERIFY_WITH_TIMEOUT(is_complete(item->status.load()), 60000);
    QCOMPARE(site_.requests_for("/hls/seg000.ts").size(), first_asked);
    form.Timer1Timer();
    QVERIFY(item->total.load() > 0);
    QCOMPARE(row.data(DownloadListModel::PercentRole).toInt(), 100);
    QCOMPARE(form.Label3->text(), QString("download complete"));
    const QString done = row.data(Qt::AccessibleTextRole).toString();
    QVERIFY2(!done.contains("parts"), qPrintable(done));
    const testing::FrameHashes joined = testing::framemd5(item->path, 'v');
    QCOMPARE(joined.error, std::string());
    QCOMPARE(joined.lines.size(), std::size_t{100});
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::PartRowTest)
#include "part_row_test.moc"

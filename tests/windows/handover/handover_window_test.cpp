// The main window's side of addresses from outside: a handover heard by the core's listener on
// its own thread reaches the window on the UI thread, brings it to the front (from behind
// another window or minimized) and queues each address of the site, and each http(s) address of
// another site, as Download would; words that are no address are left out, never searched for.
#include <QApplication>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "demo_site/video_pages.h"
#include "platform/local/handover.h"
#include "platform/store/registry_support.h"
#include "resolve/address_id.h"
#include "support/media_maker.h"
#include "support/temp_dir.h"

namespace zephyra {

class HandoverWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  demo::DemoSite site_;
  const std::vector<demo::DemoVideo> catalog_ = demo::default_catalog();
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<HandoverListener> listener_;
  QWidget other_window_;

  std::string host() const { return "127.0.0.1:" + std::to_string(site_.port()); }
  std::string watch(std::size_t video) const {
    return "http://" + host() + "/watch?v=" + catalog_.at(video).id;
  }
  bool has_item(std::size_t video) const {
    for (const auto& item : state_->table.snapshot())
      if (item->id == catalog_.at(video).id) return true;
    return false;
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::add_video_site(site_, catalog_);
    const testing::MadeMedia clip = testing::make_clip(home_.path());
    QVERIFY2(clip.ok(), clip.error.c_str());
    QVERIFY(site_.add_file("/media/clip.mp4", clip.path));
    QVERIFY(site_.start());
    // Resolver threads may outlive a test: the state stays until the process ends.
    state_ = std::make_unique<AppState>(VideoSite{host(), host()}, "http://vendor.invalid", shell_);
    form1_ = std::make_unique<TForm1>(*state_);
    form1_->show();
    // The first tick's restore finds the empty list before any handover stores one.
    QTRY_VERIFY_WITH_TIMEOUT(form1_->Timer2->isActive(), 5000);
    form1_->Edit2->setText(QString::fromStdString(home_.file("videos")));
    listener_ = HandoverListener::open(std::filesystem::path(home_.file("zephyra.sock")));
    QVERIFY(listener_ != nullptr);
    form1_->listen_for_handovers(*listener_);
    other_window_.resize(200, 100);
  }
  void cleanupTestCase() {
    listener_.reset();
    form1_->Timer1->stop();
    form1_->Timer2->stop();
  }

  void a_handover_brings_the_window_forward_and_queues_its_addresses_data() {
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<int>("video");
    QTest::newRow("behind another window") << false << 1;
    QTest::newRow("minimized") << true << 2;
  }
  void a_handover_brings_the_window_forward_and_queues_its_addresses() {
    QFETCH(bool, minimized);
    QFETCH(int, video);
    other_window_.show();
    other_window_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other_window_));
    if (minimized) form1_->showMinimized();
    site_.clear_requests();

    // From this thread, as a second start's process would: the listener's thread hears it.
    const std::vector<std::string> addresses = {watch(static_cast<std::size_t>(video)), "kiwi",
                                                "elsewhere.invalid/watch?v=x"};
    QCOMPARE(hand_over(listener_->file(), addresses, std::chrono::seconds(10)), HandoverResult::delivered);
    QVERIFY(QTest::qWaitForWindowActive(form1_.get()));
    QVERIFY(!form1_->isMinimized());
    // The words left out are named as a paste's.
    QTRY_COMPARE_WITH_TIMEOUT(form1_->Label7->text(),
                              QString("ignored, not video addresses: kiwi, elsewhere.invalid/watch?v=x"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(has_item(static_cast<std::size_t>(video)), 20000);
    // Its resolution has ended ("resolving..." gone): no thread of it uses the state any more.
    QTRY_VERIFY_WITH_TIMEOUT(form1_->Label7->isHidden(), 20000);
    // What the site was asked: the watch page only; no search, nothing elsewhere.
    QVERIFY(site_.requests_for("/results?search_query=kiwi").empty());
    QCOMPARE(state_->table.download_count(), video);  // one item a handover
  }

  // Another site's address (the same server under the name localhost) is queued by its address,
  // beside a word left out.
  void a_handover_queues_another_sites_address() {
    const std::string other = "http://localhost:" + std::to_string(site_.port()) + "/media/clip.mp4";
    const int before = state_->table.download_count();
    QCOMPARE(hand_over(listener_->file(), {other, "banana"}, std::chrono::seconds(10)), HandoverResult::delivered);
    QTRY_COMPARE_WITH_TIMEOUT(form1_->Label7->text(), QString("ignored, not video addresses: banana"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(state_->table.download_count(), before + 1, 20000);
    const auto item = state_->table.at(before);
    QCOMPARE(item->address, other);
    QCOMPARE(item->id, address_id(other));
    QVERIFY(!site_.requests_for("/media/clip.mp4").empty());
    QTRY_VERIFY_WITH_TIMEOUT(form1_->Label7->isHidden(), 20000);
  }

  // The task bar ties the window to its desktop entry: on X11 by WM_CLASS, whose class Qt takes
  // from the application name, against StartupWMClass; on Wayland by the desktop file name. The
  // entry's program takes addresses, and the window carries the entry's icon.
  void the_window_matches_its_desktop_entry() {
    QFile entry(QStringLiteral(ZEPHYRA_DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
      const qsizetype equals = line.indexOf(QLatin1Char('='));
      if (equals > 0) keys.insert(line.left(equals), line.mid(equals + 1));
    }
    QCOMPARE(keys.value("StartupWMClass"), QCoreApplication::applicationName());
    QCOMPARE(QGuiApplication::desktopFileName() + ".desktop",
             QFileInfo(entry.fileName()).fileName());
    QCOMPARE(keys.value("Exec"), QStringLiteral("zephyra %U"));
    const QIcon icon = form1_->windowIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {32, 64, 256}) {
      const QPixmap pixmap = icon.pixmap(size, size);
      QCOMPARE(pixmap.size(), QSize(size, size));
      // The icon's blue field fills its middle: the image was really read, not an empty one.
      QCOMPARE(pixmap.toImage().pixelColor(size / 2, size - size / 8 - 1).alpha(), 255);
    }
  }

  void a_handover_without_addresses_only_brings_the_window_forward() {
    other_window_.show();
    other_window_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other_window_));
    const int items = state_->table.download_count();
    QCOMPARE(hand_over(listener_->file(), {}, std::chrono::seconds(10)), HandoverResult::delivered);
    QVERIFY(QTest::qWaitForWindowActive(form1_.get()));
    QCOMPARE(state_->table.download_count(), items);
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::HandoverWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "handover_window_test.moc"

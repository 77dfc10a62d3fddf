// The main window grows and shrinks: every written widget keeps its distance to the edges it is
// anchored to, the list takes the room, the news pane keeps its width; it can be maximized, it
// never gets smaller than what keeps its controls usable, and its place and size come back at
// the next start, inside the screen. The settings in a store on disk.
#include <QtTest>

#include <memory>

#include "Unit1/Unit1.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"

namespace zephyra {

namespace {

// Distances of a widget to the panel's edges, as written at 724x476 (the panel 433x476): the
// near ones from its left and top, the far ones from the panel's right and bottom to its own
// right and bottom (for the labels sized to their text: to its top, -1 when not anchored).
struct Kept {
  const char* name;
  int left, top;    // -1: this edge is not the anchor
  int right, bottom;
  bool sized_to_text;  // a caption: its far distance counts from its top
};

// BitBtn3 keeps its right, the list all four edges, the things under it their bottom.
const Kept kKept[] = {
    {"Label1", 8, 8, -1, -1, true},       {"Edit1", 16, 32, 8, -1, false},
    {"Label2", 8, 72, -1, -1, true},      {"Edit2", 16, 96, 8, -1, false},
    {"Label5", 240, 128, -1, -1, true},   {"BitBtn1", 16, 152, -1, -1, false},
    {"BitBtn3", -1, 168, 8, -1, false},   {"downloadlist", 16, 192, 8, 83, false},
    {"Label3", 8, -1, -1, 67, true},      {"pbar1", 16, -1, 8, 30, false},
    {"Label4", 8, -1, -1, 20, true},      {"Label6", 72, -1, -1, 20, true},
};

}  // namespace

class GrowthWindowTest : public QObject {
  Q_OBJECT
  registry_test::TemporaryConfig config_;
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form_;

  void start() {
    state_ = std::make_unique<AppState>(VideoSite{"127.0.0.1:1", "127.0.0.1:1"}, "http://vendor.invalid", shell_);
    form_ = std::make_unique<TForm1>(*state_);
    form_->Timer1->stop();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  // The first display tick's start-up work: it loads the settings, the window's place with them.
  void first_tick() {
    form_->Timer1Timer();
    form_->Timer1->stop();
    form_->Timer2->stop();
  }
  void stop() {
    form_.reset();
    state_.reset();
  }

  // Every written widget at its kept distances in the panel as it is now.
  void check_kept_distances() {
    const QSize panel = form_->Panel1->size();
    for (const Kept& kept : kKept) {
      const QWidget* widget = form_->Panel1->findChild<QWidget*>(kept.name);
      QVERIFY2(widget != nullptr, kept.name);
      const QRect at = widget->geometry();
      const QString what = QString("%1 at %2,%3 %4x%5 in %6x%7")
                               .arg(kept.name).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                               .arg(panel.width()).arg(panel.height());
      if (kept.left >= 0) QVERIFY2(at.x() == kept.left, qPrintable(what));
      if (kept.top >= 0) QVERIFY2(at.y() == kept.top, qPrintable(what));
      if (kept.right >= 0) QVERIFY2(panel.width() - (at.x() + at.width()) == kept.right, qPrintable(what));
      if (kept.bottom >= 0)
        QVERIFY2(panel.height() - (kept.sized_to_text ? at.y() : at.y() + at.height()) == kept.bottom, qPrintable(what));
    }
  }

  // Nothing written lies over another written widget or outside the panel, and the list shows
  // three rows at least: every control can still be used.
  void check_usable() {
    const QRect panel(QPoint(0, 0), form_->Panel1->size());
    std::vector<const QWidget*> shown;
    for (const Kept& kept : kKept) {
      const QWidget* widget = form_->Panel1->findChild<QWidget*>(kept.name);
      QVERIFY2(panel.contains(widget->geometry()), kept.name);
      // Label5 and Label6 are shown by events; where they would be counts.
      shown.push_back(widget);
    }
    shown.push_back(form_->filter1);
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                 qPrintable(shown[i]->objectName() + " over " + shown[j]->objectName()));
    QVERIFY(form_->downloadlist->height() >= 3 * 18);
  }

 private slots:
  void initTestCase() { QVERIFY(config_.ok()); }
  void cleanup() { stop(); }

  void widgets_keep_their_edges_as_the_window_is_resized_data() {
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("size");  // what the window takes
    QTest::newRow("written") << QSize(724, 476) << QSize(724, 476);
    QTest::newRow("wider and taller") << QSize(1100, 760) << QSize(1100, 760);
    QTest::newRow("taller only") << QSize(724, 900) << QSize(724, 900);
    QTest::newRow("narrower and shorter") << QSize(640, 380) << QSize(640, 380);
    QTest::newRow("below the least") << QSize(300, 200) << QSize(583, 331);
  }
  void widgets_keep_their_edges_as_the_window_is_resized() {
    QFETCH(QSize, asked);
    QFETCH(QSize, size);
    start();
    form_->resize(asked);
    QTRY_COMPARE(form_->size(), size);
    check_kept_distances();
    check_usable();
    // The room beyond the written width goes to the panel; below it the news pane gives it up.
    const int panel_width = std::max(433, size.width() - 291);
    QCOMPARE(form_->Panel1->geometry(), QRect(0, 0, panel_width, size.height()));
    QCOMPARE(form_->wb1->geometry(), QRect(panel_width, 0, size.width() - panel_width, size.height()));
    QCOMPARE(form_->downloadlist->size(), QSize(panel_width - 24, size.height() - 275));
    // Back to the written size, every widget is where it is written.
    form_->resize(724, 476);
    QTRY_COMPARE(form_->size(), QSize(724, 476));
    QCOMPARE(form_->downloadlist->geometry(), QRect(16, 192, 409, 201));
    QCOMPARE(form_->wb1->geometry(), QRect(433, 0, 291, 476));
    QCOMPARE(form_->BitBtn3->geometry(), QRect(350, 168, 75, 17));
    QCOMPARE(form_->pbar1->geometry(), QRect(16, 424, 409, 22));
  }

  // Maximized, the window fills the screen's free area: the list takes the room, the news pane
  // keeps its width on the right, and the window comes back to its size before.
  void it_can_be_maximized() {
    start();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    form_->showMaximized();
    QTRY_VERIFY(form_->isMaximized());
    QTRY_COMPARE(form_->frameGeometry(), available);
    QCOMPARE(form_->wb1->width(), 291);
    QCOMPARE(form_->wb1->geometry().right(), form_->width() - 1);
    QVERIFY(form_->downloadlist->height() > 201 && form_->downloadlist->width() > 409);
    check_kept_distances();
    form_->showNormal();
    QTRY_COMPARE(form_->size(), QSize(724, 476));
    QCOMPARE(form_->downloadlist->geometry(), QRect(16, 192, 409, 201));
  }

  // Closed at a place and size (or maximized), the window takes them again at the next start,
  // inside the screen: a place off the screen's right is brought back onto it.
  void its_place_and_size_are_kept_for_the_next_start_data() {
    QTest::addColumn<QRect>("left_at");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("comes_back");
    QTest::newRow("moved and grown") << QRect(100, 120, 900, 600) << false << QRect(100, 120, 900, 600);
    QTest::newRow("maximized") << QRect(200, 150, 800, 500) << true << QRect(200, 150, 800, 500);
    // Brought back to the screen's right edge, frame and all.
    QTest::newRow("off the screen's right") << QRect(1400, 300, 800, 500) << false << QRect(-1, 300, 800, 500);
  }
  void its_place_and_size_are_kept_for_the_next_start() {
    QFETCH(QRect, left_at);
    QFETCH(bool, maximized);
    QFETCH(QRect, comes_back);
    start();
    first_tick();
    form_->setGeometry(left_at);
    QTRY_COMPARE(form_->geometry(), left_at);
    if (maximized) {
      form_->showMaximized();
      QTRY_VERIFY(form_->isMaximized());
    }
    form_->close();
    state_->settings.flush();
    stop();

    // Off screen in the store (as another screen left it), then the start brings it inside.
    if (left_at.x() > 1000) {
      RegistryKey::open(kSettingsKey)->write_integer("windowleft", 2600);
    }
    start();
    QCOMPARE(form_->size(), QSize(724, 476));  // until the settings are read
    first_tick();
    if (maximized) {
      QTRY_VERIFY(form_->isMaximized());
      form_->showNormal();
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (comes_back.x() < 0) {
      QTRY_COMPARE(form_->frameGeometry().right(), available.right());
      QCOMPARE(form_->size(), comes_back.size());
      QCOMPARE(form_->geometry().y(), comes_back.y());
    } else {
      QTRY_COMPARE(form_->geometry(), comes_back);
    }
    QVERIFY(available.contains(form_->frameGeometry()));
  }
};

// At a scale of 2 on a 1280x800 screen (640x400 for the windows) the whole window is on the
// screen, its frame and all, with every control usable: the written size doesn't fit there. The
// frame is known once the window is shown; the start-up's first tick brings it inside.
class SmallScreenTest : public QObject {
  Q_OBJECT
 private slots:
  void the_window_fits_the_screen() {
    registry_test::TemporaryConfig config;
    QVERIFY(config.ok());
    RecordingShell shell;
    AppState state(VideoSite{"127.0.0.1:1", "127.0.0.1:1"}, "http://vendor.invalid", shell);
    TForm1 form(state);
    form.Timer1->stop();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Timer1Timer();
    form.Timer1->stop();
    form.Timer2->stop();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(available.height() < 476, "the screen must be too small for the written size");
    QVERIFY(form.frameGeometry() != form.geometry());  // the screen gives windows a frame
    QVERIFY2(available.contains(form.frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4").arg(form.x()).arg(form.y()).arg(form.width()).arg(form.height())));
    QVERIFY(form.downloadlist->height() >= 3 * 18);
    QCOMPARE(form.wb1->geometry().right(), form.width() - 1);
    QCOMPARE(form.pbar1->geometry().bottom(), form.height() - 31);
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("ZEPHYRA_SMALL_SCREEN")) {
    zephyra::SmallScreenTest small;
    return QTest::qExec(&small, argc, argv);
  }
  zephyra::GrowthWindowTest growth;
  return QTest::qExec(&growth, argc, argv);
}

#include "growth_window_test.moc"

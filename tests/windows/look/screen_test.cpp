// The windows on the screen they get: placed inside its free area at any scale, and drawn with
// one palette, so a dark one leaves every text and the progress fill readable.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "Unit1/Unit1.h"
#include "windows/look/three_windows.h"
#include "Unit1/application.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "manager/shell.h"
#include "platform/store/registry_support.h"
#include "qt/form_place.h"
#include "qt/form_style.h"

namespace zephyra {
namespace {

struct Windows : ThreeWindows {
  Windows() { form1.Timer2->stop(); }  // no scheduler: the queued row stays as added
};

// GNOME's Adwaita-dark colours, a dark system palette as a desktop hands it to Qt.
QPalette dark_palette() {
  const QColor window(53, 53, 53), base(45, 45, 45), text(238, 238, 236);
  QPalette palette(window);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Highlight, QColor(21, 83, 158));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
  palette.setColor(QPalette::ToolTipBase, window);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, QColor(145, 145, 144));
  return palette;
}

// What a widget's text is drawn on: the colour of the nearest widget, itself or above, that fills
// its background (a window always does).
QColor background_behind(const QWidget& widget) {
  for (const QWidget* w = &widget; w; w = w->parentWidget())
    if (w->autoFillBackground() || w->isWindow()) return w->palette().color(w->backgroundRole());
  return {};
}

QString where(const QWidget& widget) {
  return widget.window()->objectName() + " " + widget.metaObject()->className() + " " +
         widget.objectName();
}

}  // namespace

class PlacementTest : public QObject {
  Q_OBJECT
 private slots:
  void placed_inside_data() {
    QTest::addColumn<QRect>("written");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    const QRect form1(168, 127, 724, 476);
    QTest::newRow("fits: written place") << form1 << QRect(0, 0, 1600, 1000) << form1;
    // 1600x1000 at a scale factor of 2, less a 32 px top panel: 800x468 from y 32.
    QTest::newRow("2x: bottom off") << form1 << QRect(0, 32, 800, 468) << QRect(76, 32, 724, 468);
    QTest::newRow("2x, no panel") << form1 << QRect(0, 0, 800, 500) << QRect(76, 24, 724, 476);
    QTest::newRow("right edge only") << QRect(900, 100, 300, 200) << QRect(0, 0, 1024, 768)
                                     << QRect(724, 100, 300, 200);
    QTest::newRow("left of a second screen") << QRect(-50, 10, 300, 200)
                                             << QRect(0, 0, 1024, 768) << QRect(0, 10, 300, 200);
    QTest::newRow("screen with an offset") << QRect(10, 10, 300, 200)
                                           << QRect(1920, 40, 1280, 984) << QRect(1920, 40, 300, 200);
    QTest::newRow("exactly fits") << QRect(0, 0, 800, 500) << QRect(0, 0, 800, 500)
                                  << QRect(0, 0, 800, 500);
    QTest::newRow("taller than the screen") << QRect(303, 124, 337, 560) << QRect(0, 0, 800, 500)
                                            << QRect(303, 0, 337, 500);
    QTest::newRow("larger than the screen") << QRect(168, 127, 724, 476) << QRect(0, 24, 640, 456)
                                            << QRect(0, 24, 640, 456);
    QTest::newRow("no screen area") << form1 << QRect() << form1;
  }

  void placed_inside() {
    QFETCH(QRect, written);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QCOMPARE(zephyra::placed_inside(written, available), placed);
  }

  // The test's screen (screen_2x.json, QT_SCALE_FACTOR=2): 1600x1000 pixels at a scale factor of
  // 2, so 800x500 for the windows, where the main window's written place reaches below the bottom.
  // No window frames there: the window manager's frame is its own to keep on the screen.
  void windows_are_inside_the_screen() {
    registry_test::TemporaryConfig config;
    QVERIFY(config.ok());
    Windows windows;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(!available.contains(QRect(168, 127, 724, 476)), "the screen must be too small");
    for (QWidget* form : std::initializer_list<QWidget*>{&windows.form1, &windows.form2, &windows.form3}) {
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form));
      QVERIFY2(available.contains(form->frameGeometry()),
               qPrintable(form->objectName() + QString(" at %1,%2").arg(form->x()).arg(form->y())));
    }
    // The settings dialog fits: it keeps its written place.
    QCOMPARE(windows.form2.geometry(), QRect(213, 145, 465, 225));
  }
};

class ColourRulesTest : public QObject {
  Q_OBJECT
 private slots:
  void contrast_ratio_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("equal") << QColor(48, 140, 198) << QColor(48, 140, 198) << 1.0;
    QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
  }

  void contrast_ratio() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(zephyra::contrast_ratio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(zephyra::contrast_ratio(a, b))));
  }

  void distinct_from_data() {
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("behind");
    QTest::addColumn<bool>("kept");
    QTest::newRow("light palette: kept") << QColor(48, 140, 198) << QColor(Qt::white) << true;
    QTest::newRow("dark highlight on dark base") << QColor(21, 83, 158) << QColor(45, 45, 45) << false;
    QTest::newRow("light fill on light groove") << QColor(200, 220, 240) << QColor(Qt::white) << false;
    QTest::newRow("same colour") << QColor(128, 128, 128) << QColor(128, 128, 128) << false;
  }

  void distinct_from() {
    QFETCH(QColor, fill);
    QFETCH(QColor, behind);
    QFETCH(bool, kept);
    const QColor made = zephyra::distinct_from(fill, behind, 3.0);
    QVERIFY2(zephyra::contrast_ratio(made, behind) >= 3.0, qPrintable(made.name()));
    QCOMPARE(made == fill, kept);
  }
};

class DarkPaletteTest : public QObject {
  Q_OBJECT
  registry_test::TemporaryConfig config_;
  std::unique_ptr<Windows> windows_;

  std::vector<QWidget*> forms() { return {&windows_->form1, &windows_->form2, &windows_->form3}; }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    QApplication::setPalette(dark_palette());
    windows_ = std::make_unique<Windows>();
    // A row half received that stays so: no place for a run to start it.
    windows_->state.settings.set(Setting::maxdls, 0);
    auto& table = windows_->state.table;
    QCOMPARE(table.add_download("http://127.0.0.1:9/v", "/tmp", "Harbour Lights", "mp4", "id0", 0),
             AddResult::added);
    table.at(0)->total = 100;
    table.at(0)->received = 50;
    // And a paused one, whose mark is its own.
    QCOMPARE(table.add_download("http://127.0.0.1:9/w", "/tmp", "Northern Lights", "mp4", "id1", 0),
             AddResult::added);
    table.at(1)->status = Status::idle;
    table.at(1)->total = 4 << 20;
    table.at(1)->received = 1 << 20;
    for (QWidget* form : forms()) {
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    windows_->form1.Timer1Timer();  // rows, Label3 and pbar1 from the table
    windows_->form1.Timer1->stop();
    windows_->form1.downloadlist->setCurrentRow(0);
    windows_->form1.downloadlist->clearSelection();
    windows_->form1.Timer1Timer();
    QCOMPARE(windows_->form1.pbar1->value(), 50);
  }

  void texts_keep_their_contrast_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("behind");
    for (QWidget* form : forms()) {
      for (QWidget* w : form->findChildren<QWidget*>()) {
        QColor text, behind;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QRadioButton*>(w) || qobject_cast<QGroupBox*>(w)) {
          text = w->palette().color(QPalette::WindowText);
          behind = background_behind(*w);
        } else if (qobject_cast<QPushButton*>(w)) {
          text = w->palette().color(QPalette::ButtonText);
          behind = w->palette().color(QPalette::Button);
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) {
          text = w->palette().color(QPalette::Text);
          behind = w->palette().color(QPalette::Base);
        } else {
          continue;
        }
        QTest::addRow("%s", qPrintable(where(*w))) << text << behind;
      }
    }
  }

  void texts_keep_their_contrast() {
    QFETCH(QColor, text);
    QFETCH(QColor, behind);
    const double ratio = contrast_ratio(text, behind);
    QVERIFY2(ratio >= 4.5, qPrintable(QString("%1 on %2: %3").arg(text.name(), behind.name()).arg(ratio)));
  }

  // The rows are drawn by the list's delegate: they take the same colours as the entries, and
  // their text reads on them.
  void rows_follow_the_palette() {
    DownloadListWidget& list = *windows_->form1.downloadlist;
    const QImage image = list.viewport()->grab().toImage();
    const QColor row = image.pixelColor(307, 9);  // between the name's cut and the first line
    QCOMPARE(row, list.palette().color(QPalette::Base));
    QCOMPARE(row, windows_->form1.Edit1->palette().color(QPalette::Base));
    double best = 1;
    for (int y = 0; y < 18; ++y)
      for (int x = 35; x < 300; ++x) best = std::max(best, contrast_ratio(image.pixelColor(x, y), row));
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
  }

  void progress_fill_stays_visible() {
    QProgressBar& bar = *windows_->form1.pbar1;
    const QImage image = bar.grab().toImage();  // in device pixels, twice the bar's at 2x
    const int y = image.height() / 2;
    // Half filled: a fifth of the way lies in the fill, seven tenths in the bare groove, and
    // neither under the "50%" between them.
    const QColor fill = image.pixelColor(image.width() / 5, y);
    const QColor groove = image.pixelColor(image.width() * 7 / 10, y);
    const double ratio = contrast_ratio(fill, groove);
    QVERIFY2(ratio >= 3.0, qPrintable(QString("%1 on %2: %3").arg(fill.name(), groove.name()).arg(ratio)));
  }

  void screenshots() {
    const QByteArray folder = qgetenv("ZEPHYRA_SCREENSHOTS");
    if (folder.isEmpty()) QSKIP("ZEPHYRA_SCREENSHOTS is not set");
    const QString into = QString::fromLocal8Bit(folder) + "/dark";
    QVERIFY(QDir().mkpath(into));
    for (QWidget* form : forms()) {
      const QString file = into + "/" + form->objectName() + ".png";
      QVERIFY2(form->grab().save(file), qPrintable(file));
    }
    // Maximized, or at the screen's free size where no window manager maximizes it.
    TForm1& form1 = windows_->form1;
    const QSize before = form1.size();
    form1.show();
    form1.showMaximized();
    if (!QTest::qWaitFor([&] { return form1.size() != before; }, 2000))
      form1.resize(QGuiApplication::primaryScreen()->availableGeometry().size());
    QTest::qWaitFor([&] { return form1.downloadlist->height() > 201; }, 2000);
    const QString maximized = into + "/Form1-maximized.png";
    QVERIFY2(form1.grab().save(maximized), qPrintable(maximized));
    form1.showNormal();
    form1.resize(before);
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::PlacementTest placement;
  zephyra::DarkPaletteTest dark;
  // scripts/screenshots asks for the dark windows' pictures only.
  const bool screenshots = argc > 1 && std::string_view(argv[argc - 1]) == "screenshots";
  zephyra::ColourRulesTest colours;
  int failed = 0;
  if (!screenshots) failed |= QTest::qExec(&placement, argc, argv) | QTest::qExec(&colours, argc, argv);
  return QTest::qExec(&dark, argc, argv) | failed;
}

#include "screen_test.moc"

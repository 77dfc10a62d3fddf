// Addresses pasted into the real main window (Ctrl+V, the menu's "paste addresses") or dropped
// on it (a uri-list, plain text): each address of the site, and each http(s) address of another
// site, is queued in order as a Download of it would be, against the local site (another site is
// the same server under the name localhost); every other line is ignored, never searched for,
// and the note beside Download lists it.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "demo_site/video_pages.h"
#include "platform/store/registry_support.h"
#include "resolve/address_id.h"
#include "support/media_maker.h"
#include "support/temp_dir.h"

namespace zephyra {

// How the lines reach the window.
enum class Handed { ctrl_v, menu_item, dropped_uri_list, dropped_text };

class HandedLinesTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  demo::DemoSite site_;
  const std::vector<demo::DemoVideo> catalog_ = demo::default_catalog();
  RecordingShell shell_;
  // Resolver threads may outlive a test; the state they use stays until the process ends.
  std::vector<std::unique_ptr<AppState>> states_;
  std::vector<std::unique_ptr<TForm1>> forms_;

  std::string host() const { return "127.0.0.1:" + std::to_string(site_.port()); }
  std::string watch(std::size_t video) const { return "http://" + host() + "/watch?v=" + catalog_.at(video).id; }
  // A clip of another site, by its address.
  std::string other_clip() const { return "http://localhost:" + std::to_string(site_.port()) + kClipPath; }
  static constexpr const char* kClipPath = "/media/clip.mp4";
  // The id a queued row stands for: a catalog index, or "O" for the other site's clip.
  std::string id_of(const QString& queued) const {
    return queued == "O" ? address_id(other_clip()) : catalog_.at(queued.toUInt()).id;
  }

  TForm1& open_window() {
    for (auto& earlier : forms_) earlier->close();
    states_.push_back(std::make_unique<AppState>(VideoSite{host(), host()}, "http://vendor.invalid", shell_));
    forms_.push_back(std::make_unique<TForm1>(*states_.back()));
    TForm1& form = *forms_.back();
    // Only the queue matters here: no start-up, no transfers.
    form.Timer1->stop();
    // A folder of its own: no file of an earlier test is found there instead of resolved.
    form.Edit2->setText(QString::fromStdString(home_.file("videos" + std::to_string(forms_.size()))));
    form.show();
    return form;
  }

  // Sends a drag over the list and drops it there: the list takes no drops, the window does.
  static void drop(TForm1& form, QMimeData& data) {
    QWidget* target = form.downloadlist->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QVERIFY(dropped.isAccepted());
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::add_video_site(site_, catalog_);
    const testing::MadeMedia clip = testing::make_clip(home_.path());
    QVERIFY2(clip.ok(), clip.error.c_str());
    QVERIFY(site_.add_file(kClipPath, clip.path));
    QVERIFY(site_.start());
  }

  void addresses_are_queued_in_order_and_the_rest_is_named_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("text");       // W0, W1... stand for watch addresses of the site, O for
                                             // another site's clip
    QTest::addColumn<QStringList>("queued");  // the videos, by catalog index or O, in table order
    QTest::addColumn<QStringList>("ignored");
    const QString mixed = "W3\r\nkiwi birds\r\n\r\n  vimeo.com/1234  \r\nW1\r\nW4";
    const std::pair<Handed, const char*> ways[] = {
        {Handed::ctrl_v, "Ctrl+V"}, {Handed::menu_item, "menu item"}, {Handed::dropped_text, "dropped text"}};
    for (const auto& [way, name] : ways) {
      QTest::addRow("%s: addresses, words, a name without a scheme", name)
          << int(way) << mixed << QStringList{"3", "1", "4"} << QStringList{"kiwi birds", "vimeo.com/1234"};
    }
    QTest::newRow("dropped uri-list: a comment and a local file")
        << int(Handed::dropped_uri_list) << "# from a browser\r\nW2\r\nfile:///tmp/clip.mp4\r\nW0\r\n"
        << QStringList{"2", "0"} << QStringList{"file:///tmp/clip.mp4"};
    QTest::newRow("Ctrl+V: words only") << int(Handed::ctrl_v) << "music\nfile:///tmp/a.mp4" << QStringList{}
                                        << QStringList{"music", "file:///tmp/a.mp4"};
    QTest::newRow("Ctrl+V: another site's link among the site's")
        << int(Handed::ctrl_v) << "W2\r\n  O  \r\nftp://elsewhere.invalid/a.mp4" << QStringList{"2", "O"}
        << QStringList{"ftp://elsewhere.invalid/a.mp4"};
    QTest::newRow("dropped uri-list: another site's link") << int(Handed::dropped_uri_list) << "# a link\r\nO\r\n"
                                                           << QStringList{"O"} << QStringList{};
    QTest::newRow("Ctrl+V: one address, nothing to say") << int(Handed::ctrl_v) << "W5\n" << QStringList{"5"}
                                                         << QStringList{};
  }
  void addresses_are_queued_in_order_and_the_rest_is_named() {
    QFETCH(int, way);
    QFETCH(QString, text);
    QFETCH(QStringList, queued);
    QFETCH(QStringList, ignored);
    // Before the watch addresses, whose ids hold capitals.
    text.replace(QStringLiteral("O"), QString::fromStdString(other_clip()));
    for (std::size_t i = 0; i < catalog_.size(); ++i)
      text.replace(QStringLiteral("W%1").arg(i), QString::fromStdString(watch(i)));
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    site_.clear_requests();
    TForm1& form = open_window();

    switch (static_cast<Handed>(way)) {
      case Handed::ctrl_v:
        QGuiApplication::clipboard()->setText(text);
        QVERIFY(QTest::qWaitForWindowActive(&form));  // keys reach the active window alone
        form.downloadlist->setFocus();
        QTest::keyClick(form.downloadlist, Qt::Key_V, Qt::ControlModifier);
        break;
      case Handed::menu_item:
        QGuiApplication::clipboard()->setText(text);
        QVERIFY(form.popup1->actions().contains(form.pasteaddresses1));
        form.pasteaddresses1->trigger();
        break;
      case Handed::dropped_uri_list:
      case Handed::dropped_text: {
        QMimeData data;
        if (static_cast<Handed>(way) == Handed::dropped_uri_list)
          data.setData("text/uri-list", text.toUtf8());
        else
          data.setText(text);
        drop(form, data);
        break;
      }
    }

    QLabel* note = form.Label7;
    if (ignored.isEmpty()) {
      QVERIFY(!note->isVisible() || note->text() == "resolving...");
    } else {
      QVERIFY(note->isVisible());
      for (const QString& line : ignored) QVERIFY2(note->text().contains(line), qPrintable(note->text()));
      // The ignored lines exactly, one a line: no address, blank line or comment among them.
      QCOMPARE(note->toolTip(), "ignored, not video addresses:\n" + ignored.join('\n'));
    }
    AppState& state = *states_.back();
    QTRY_COMPARE_WITH_TIMEOUT(state.table.download_count(), int(queued.size()), 20000);
    for (qsizetype i = 0; i < queued.size(); ++i) {
      QCOMPARE(state.table.at(int(i))->id, id_of(queued[i]));
      // Another site's video is known by its address, trimmed.
      QCOMPARE(state.table.at(int(i))->address, queued[i] == "O" ? other_clip() : std::string());
    }
    // Each address was asked for; nothing was searched for.
    for (const QString& video : queued)
      if (video != "O")
        QCOMPARE(site_.requests_for("/watch?v=" + id_of(video)).size(), std::size_t{1});
    if (queued.contains("O")) QVERIFY(!site_.requests_for(kClipPath).empty());
    QTest::qWait(100);
    for (const auto& request : site_.requests())
      QVERIFY2(request.target.rfind("/results", 0) != 0, request.target.c_str());
    QCOMPARE(state.table.download_count(), int(queued.size()));
    if (!ignored.isEmpty()) QVERIFY(note->isVisible() && note->text().contains(ignored.front()));
  }

  // The two entries keep taking dropped text as text: the folder is not queued as an address.
  void text_dropped_on_the_folder_entry_stays_there() {
    TForm1& form = open_window();
    form.Edit2->clear();
    QMimeData data;
    data.setText(QString::fromStdString(watch(0)));
    const QPoint at = form.Edit2->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Edit2, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Edit2, &dropped);
    QCOMPARE(form.Edit2->text(), QString::fromStdString(watch(0)));
    QTest::qWait(100);
    QCOMPARE(states_.back()->table.download_count(), 0);
    QVERIFY(!form.Label7->isVisible());
  }

  // An empty clipboard or a drop of something else is no paste: nothing moves, nothing is said.
  void nothing_to_paste_says_nothing() {
    TForm1& form = open_window();
    QGuiApplication::clipboard()->clear();
    form.downloadlist->setFocus();
    QTest::keyClick(form.downloadlist, Qt::Key_V, Qt::ControlModifier);
    QMimeData image;
    image.setData("image/png", QByteArray("\x89PNG", 4));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.downloadlist->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QTest::qWait(100);
    QCOMPARE(states_.back()->table.download_count(), 0);
    QVERIFY(!form.Label7->isVisible());
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::HandedLinesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "handed_lines_test.moc"

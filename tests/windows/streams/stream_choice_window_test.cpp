// The choice of a video's stream in the windows, against the local site: Ctrl+Enter in the entry
// and the pick dialog's "choose stream..." list the streams with their sizes, and the one chosen
// is what is queued.
#include <QApplication>
#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "Unit1/stream_choice_dialog.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "demo_site/video_pages.h"
#include "platform/store/registry_support.h"
#include "resolve/resolver.h"
#include "support/temp_dir.h"
#include "talvik_proc/item_life.h"

namespace zephyra {
namespace {

// The state and the three windows wired together as in a running program. Its address must stay
// fixed, because the callback given to form3 captures this; starts_ therefore holds each one
// through a unique_ptr.
struct ProgramStart {
  ProgramStart(const std::string& host, Shell& shell)
      : state(std::make_unique<AppState>(VideoSite{host, host}, "http://vendor.invalid", shell)),
        form1(std::make_unique<TForm1>(*state)),
        form2(std::make_unique<TForm2>(state->settings)),
        form3(std::make_unique<TForm3>([this](std::vector<std::string> ids) {
          // form1 is looked up when the user confirms the picks, not when form3 is built.
          form1->download_picked(std::move(ids));
        })) {
    // Runs in the constructor body because all three windows must exist before form1 can be given
    // pointers to the other two.
    form1->attach_dialogs(form2.get(), form3.get());
    form1->show();
  }
  // Declared first, so it is built before the windows that are constructed from it and destroyed
  // after them.
  std::unique_ptr<AppState> state;
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm3> form3;
};

// The index of the video's smallest and largest streams.
std::size_t smallest(const demo::DemoVideo& video) {
  // The iterator distance is both the index into video.streams and the row in the dialog. On equal
  // sizes the first stream wins. The video needs at least one stream, since an empty list would
  // give index 0 with nothing behind it.
  return static_cast<std::size_t>(std::min_element(video.streams.begin(), video.streams.end(),
                                                   [](const auto& a, const auto& b) { return a.size < b.size; }) -
                                  video.streams.begin());
}
// Same comparison and same tie rule as smallest(): max_element also returns the first of equal
// elements. It stands for the stream that the quality setting picks in these tests.
std::size_t largest(const demo::DemoVideo& video) {
  return static_cast<std::size_t>(std::max_element(video.streams.begin(), video.streams.end(),
                                                   [](const auto& a, const auto& b) { return a.size < b.size; }) -
                                  video.streams.begin());
}

}  // namespace

class StreamChoiceWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  demo::DemoSite site_;
  // The tests address videos by fixed position, 0 to 4, so the catalog must keep at least five
  // entries, and those at 1 and 4 need streams of different sizes for the choice to show.
  const std::vector<demo::DemoVideo> catalog_ = demo::default_catalog();
  // Every AppState is given this shell. Declared before starts_, it is destroyed after them.
  RecordingShell shell_;
  // Resolver threads of a test may outlive it; what they use stays until the process ends.
  std::deque<std::unique_ptr<ProgramStart>> starts_;

  std::string host() const { return "127.0.0.1:" + std::to_string(site_.port()); }
  std::string stream_url(const demo::DemoVideo& video, std::size_t index) const {
    return site_.base_url() + demo::stream_path(video, index);
  }

  // Ends every earlier start, then opens a new one with its own table and settings. The returned
  // reference stays valid through later calls, as the deque holds pointers and nothing is removed
  // from it.
  ProgramStart& start_program() {
    // An earlier start stands for a program that has ended: its transfers stop with its window.
    for (auto& earlier : starts_) {
      // A start whose window was already reset has been through the stopping below.
      if (!earlier->form1) continue;
      earlier->form1->close();
      // Only the window goes; the state stays, so its table can still be read in the loop that
      // follows.
      earlier->form1.reset();
      for (const auto& item : earlier->state->table.snapshot()) {
        // Queued items are tested for separately, as they must be stopped along with the active
        // ones. Items in any other status keep it.
        if (!is_active(item->status.load()) && item->status.load() != Status::queued) continue;
        stop_transfer(*item);
        settle_stop(*item);
      }
    }
    starts_.push_back(std::make_unique<ProgramStart>(host(), shell_));
    ProgramStart& program = *starts_.back();
    // The size is taken after the push, so the first start saves to saved-1 and the second to
    // saved-2, and no test meets files of another.
    program.state->settings.set(Setting::dirtosave, home_.file("saved-" + std::to_string(starts_.size())));
    program.state->settings.set(Setting::qualitytosave, 0);  // large: never the smallest
    return program;
  }

  // The dialog open over `parent` once its offer came: its lines, "audio only" last.
  static StreamChoiceDialog* offered_dialog(QWidget* parent) {
    // Looks the dialog up afresh on each poll, since it may not exist yet right after the key
    // press. An enabled OK button is the sign that the offer has arrived. After 20 seconds without
    // one the result is null, which callers check before use.
    StreamChoiceDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] {
          dialog = parent->findChild<StreamChoiceDialog*>();
          return dialog && dialog->ok->isEnabled();
        }, 20000))
      return nullptr;
    return dialog;
  }

  static QStringList lines(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }

  // The row must be set before the click, because OK acts on the current row.
  static void choose(StreamChoiceDialog& dialog, int row) {
    dialog.streams->setCurrentRow(row);
    QTest::mouseClick(dialog.ok, Qt::LeftButton);
  }

  // Returns null when the table holds no item with this id; with several, the first in the
  // snapshot wins.
  static std::shared_ptr<Tinetfile> item_of(ProgramStart& program, const std::string& id) {
    for (const auto& item : program.state->table.snapshot())
      if (item->id == id) return item;
    return nullptr;
  }

 private slots:
  // Pages are added before the site starts, and HOME is set before the first window opens. The
  // port in host() is read from the site, so addresses are built only after this has run.
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::add_video_site(site_, catalog_);
    QVERIFY(site_.start());
  }

  void the_entry_offers_every_stream_with_its_size() {
    ProgramStart& program = start_program();
    const demo::DemoVideo& video = catalog_[0];
    program.form1->Edit1->setText(QString::fromStdString("http://" + host() + "/watch?v=" + video.id));
    QTest::keyClick(program.form1->Edit1, Qt::Key_Return, Qt::ControlModifier);
    StreamChoiceDialog* dialog = offered_dialog(program.form1.get());
    QVERIFY(dialog);
    const QStringList shown = lines(dialog->streams);
    // One line per stream and one more for "audio only": three streams would give four lines.
    QCOMPARE(shown.size(), static_cast<int>(video.streams.size()) + 1);
    for (std::size_t i = 0; i < video.streams.size(); ++i) {
      // Lines must follow the order of video.streams; the other tests rely on this when they use a
      // stream's index as its row.
      const QString line = shown[static_cast<int>(i)];
      QVERIFY2(line.contains(QString::fromStdString(video.streams[i].quality)), qPrintable(line));
      QVERIFY2(line.contains(QLocale().formattedDataSize(video.streams[i].size)), qPrintable(line));
    }
    QCOMPARE(shown.back(), QString("audio only"));
    // Only the offer was read: nothing is queued before OK.
    QCOMPARE(program.state->table.download_count(), 0);
    dialog->cancel->click();
    // Polled, because the dialog may be deleted only on a later turn of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!program.form1->findChild<StreamChoiceDialog*>(), 5000);
    QCOMPARE(program.state->table.download_count(), 0);
  }

  // An address that offers nothing says why, and OK stays off.
  void an_address_without_streams_says_why() {
    ProgramStart& program = start_program();
    program.form1->Edit1->setText(QString::fromStdString("http://" + host() + "/watch?v=noSuchVideo"));
    QTest::keyClick(program.form1->Edit1, Qt::Key_Return, Qt::ControlModifier);
    StreamChoiceDialog* dialog = nullptr;
    // The assignment inside the condition refreshes the pointer on each poll. Any text other than
    // the interim "resolving..." ends the wait, so a wrong message fails at the comparison below
    // instead of timing out.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = program.form1->findChild<StreamChoiceDialog*>()) &&
                                 dialog->state->text() != "resolving...",
                             20000);
    QCOMPARE(dialog->state->text(), QString("the page answered HTTP 404"));
    QCOMPARE(dialog->streams->count(), 0);
    QVERIFY(!dialog->ok->isEnabled());
    // Qt ignores a click on a disabled button, so the dialog must still be open afterwards.
    QTest::mouseClick(dialog->ok, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(program.state->table.download_count(), 0);
    dialog->cancel->click();
  }

  void the_chosen_stream_is_queued_data() {
    // An index into catalog_.
    QTest::addColumn<int>("video");
    QTest::addColumn<bool>("audio_only");
    QTest::newRow("the smallest stream") << 1 << false;
    QTest::newRow("audio only") << 2 << true;
  }
  void the_chosen_stream_is_queued() {
    QFETCH(int, video);
    QFETCH(bool, audio_only);
    ProgramStart& program = start_program();
    const demo::DemoVideo& chosen = catalog_[static_cast<std::size_t>(video)];
    program.form1->Edit1->setText(QString::fromStdString("http://" + host() + "/watch?v=" + chosen.id));
    QTest::keyClick(program.form1->Edit1, Qt::Key_Return, Qt::ControlModifier);
    StreamChoiceDialog* dialog = offered_dialog(program.form1.get());
    QVERIFY(dialog);
    // "audio only" is the last row, so with three streams count() is 4 and the row is 3. Otherwise
    // the stream's index is the row.
    choose(*dialog, audio_only ? dialog->streams->count() - 1 : static_cast<int>(smallest(chosen)));
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(), 1, 20000);
    const auto item = item_of(program, chosen.id);
    QVERIFY(item);
    // Audio only keeps the sound of the stream the setting (large) picks.
    QCOMPARE(item->url, stream_url(chosen, audio_only ? largest(chosen) : smallest(chosen)));
    // A plain stream is queued without a plan; only the audio choice carries one.
    QCOMPARE(item->plan != nullptr, audio_only);
    if (audio_only) QVERIFY(item->plan->audio_only);
  }

  void the_pick_dialog_queues_a_videos_chosen_stream() {
    ProgramStart& program = start_program();
    const demo::DemoVideo& plain = catalog_[3];
    const demo::DemoVideo& picked = catalog_[4];
    program.form3->show_candidates({{plain.id, picked.id}, {plain.title, picked.title}});
    // Row 1 is the second candidate, picked; plain at row 0 gets no choice of its own.
    program.form3->clb1->setCurrentRow(1);
    program.form3->activateWindow();
    // Qt matches shortcuts only in the active window, so the key press waits for activation.
    QVERIFY(QTest::qWaitForWindowActive(program.form3.get()));
    QTest::keyClick(program.form3->clb1, Qt::Key_Return, Qt::ControlModifier);
    // Opened from the pick dialog, the choice is a child of form3, not of form1.
    StreamChoiceDialog* dialog = offered_dialog(program.form3.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->streams->count(), static_cast<int>(picked.streams.size()) + 1);
    choose(*dialog, static_cast<int>(smallest(picked)));
    // The choice only marks the row here; the downloads are asked for by the BitBtn1 click.
    QVERIFY(program.form3->clb1->item(1)->text().endsWith("[chosen stream]"));
    QTest::mouseClick(program.form3->BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(), 2, 20000);
    // The other video goes by the setting.
    QCOMPARE(item_of(program, plain.id)->url, stream_url(plain, largest(plain)));
    QCOMPARE(item_of(program, picked.id)->url, stream_url(picked, smallest(picked)));
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  // Must come before the test object: widgets need a running application, and the reverse order of
  // destruction removes the test's windows before it.
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::StreamChoiceWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "stream_choice_window_test.moc"

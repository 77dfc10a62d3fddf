// The real main window against the local site: the address entry, a download from Enter to
// "download complete", a second start that restores the row, and handlers that throw.
#include <QApplication>
#include <QtTest>

#include <csignal>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "Unit1/history_dialog.h"
#include "Unit1/termination_watch.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "demo_site/video_pages.h"
#include "manager/settings_store.h"
#include "platform/store/history.h"
#include "platform/store/registry_support.h"
#include "resolve/resolver.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/sidecar.h"

namespace zephyra {
namespace {

// One start of the program: its state outlives the windows, as the program's does.
struct ProgramStart {
  ProgramStart(const std::string& host, Shell& shell)
      : state(std::make_unique<AppState>(VideoSite{host, host}, "http://vendor.invalid", shell)),
        form1(std::make_unique<TForm1>(*state)),
        form2(std::make_unique<TForm2>(state->settings)),
        form3(std::make_unique<TForm3>([this](std::vector<std::string> ids) {
          start_download_list(state->resolver, ids);
        })) {
    form1->attach_dialogs(form2.get(), form3.get());
    form1->show();
  }
  std::unique_ptr<AppState> state;
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm3> form3;
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  demo::DemoSite site_;
  const std::vector<demo::DemoVideo> catalog_ = demo::default_catalog();
  RecordingShell shell_;
  // Resolver threads of a test may outlive it; what they use stays until the process ends.
  std::deque<std::unique_ptr<ProgramStart>> starts_;

  static std::optional<std::string> stored_queue() {
    const auto key = RegistryKey::open(kSettingsKey);
    return key ? key->read_string("dllist") : std::nullopt;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(site_.port()); }
  ProgramStart& start_program() {
    // Earlier starts stand for programs that have ended. Their windows go, and with them every
    // step they would schedule: a video an earlier test queued would otherwise start, finish and
    // land in the history of a later test's store. Their transfers stop, as at the process's end.
    for (auto& earlier : starts_) {
      if (!earlier->form1) continue;
      earlier->form1->close();
      earlier->form1.reset();
      for (const auto& item : earlier->state->table.snapshot()) {
        if (!is_active(item->status.load()) && item->status.load() != Status::queued) continue;
        stop_transfer(*item);
        settle_stop(*item);
      }
    }
    starts_.push_back(std::make_unique<ProgramStart>(host(), shell_));
    return *starts_.back();
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::add_video_site(site_, catalog_);
    // A listing of 1500 videos, 499 more than are listed.
    std::vector<demo::DemoVideo> many = catalog_;
    for (std::size_t i = many.size(); i < 1500; ++i) many.push_back({"mAny-" + std::to_string(i), "Many", {}});
    site_.add_page("/many", demo::listing_page(many));
    QVERIFY(site_.start());
  }

  void entry_sends_addresses_and_keywords_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("requested");
    QTest::newRow("keyword") << "kiwi birds" << 0 << "/results?search_query=kiwi+birds";
    QTest::newRow("keyword outside ASCII") << "Łódź" << 0 << "/results?search_query=%C5%81%C3%B3d%C5%BA";
    QTest::newRow("address") << "http://HOST/watch?v=tY5-uI3oPas" << 0 << "/watch?v=tY5-uI3oPas";
    QTest::newRow("enter with shift") << "harbour" << int(Qt::ShiftModifier)
                                      << "/results?search_query=harbour";
  }
  void entry_sends_addresses_and_keywords() {
    QFETCH(QString, typed);
    QFETCH(int, modifiers);
    QFETCH(QString, requested);
    ProgramStart& program = start_program();
    typed.replace("HOST", QString::fromStdString(host()));
    site_.clear_requests();
    program.form1->Edit1->setText(typed);
    QTest::keyClick(program.form1->Edit1, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY_WITH_TIMEOUT(!site_.requests_for(requested.toStdString()).empty(), 20000);
    // A watch address goes on to queue its video and store the queue. The resolution must end
    // here: a program of an earlier test stands for one that has ended, and its late save would
    // land in the next test's store.
    const QString watch = "/watch?v=";
    if (requested.startsWith(watch)) {
      const std::string id = requested.mid(watch.size()).toStdString();
      QTRY_VERIFY_WITH_TIMEOUT(stored_queue() == id + "\r\n", 20000);
    }
  }

  // An entry with nothing but blanks asks the site nothing: no search for "" or "+++".
  void a_blank_entry_does_nothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("three spaces") << "   ";
    QTest::newRow("tab and ideographic space") << QString::fromUtf8("\t\xe3\x80\x80 ");
  }
  void a_blank_entry_does_nothing() {
    QFETCH(QString, typed);
    ProgramStart& program = start_program();
    site_.clear_requests();
    program.form1->Edit1->setText(typed);
    QTest::keyClick(program.form1->Edit1, Qt::Key_Return);
    program.form1->BitBtn1->click();
    // A resolution would have been told to the note at once, before its thread starts.
    QVERIFY(!program.form1->Label7->isVisible());
    program.form1->Edit1->setText("after");
    QTest::keyClick(program.form1->Edit1, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!site_.requests_for("/results?search_query=after").empty(), 20000);
    QVERIFY(site_.requests_for("/results?search_query=").empty());
    QVERIFY(site_.requests_for("/results?search_query=+++").empty());
  }

  void watch_address_downloads_to_complete_and_a_restart_restores_it() {
    const demo::DemoVideo& video = catalog_.at(4);
    const demo::DemoStream* largest = &video.streams.front();
    for (const auto& s : video.streams)
      if (s.size > largest->size) largest = &s;
    const std::string folder = home_.file("videos");
    registry_test::TemporaryConfig fresh;  // no queue stored by the tests before
    QVERIFY(fresh.ok());

    ProgramStart& first = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(first.form1->Timer2->isActive(), 5000);  // the first tick ran
    first.form1->Edit2->setText(QString::fromStdString(folder));
    first.form1->Edit1->clear();
    QTest::keyClicks(first.form1->Edit1,
                     QString::fromStdString("http://" + host() + "/watch?v=" + video.id));
    QTest::keyClick(first.form1->Edit1, Qt::Key_Enter);

    QTRY_COMPARE_WITH_TIMEOUT(first.form1->downloadlist->count(), 1, 20000);
    first.form1->downloadlist->setCurrentRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(first.form1->Label3->text(), QString("download complete"), 30000);
    QCOMPARE(first.form1->pbar1->value(), 100);
    auto item = first.state->table.at(0);
    QVERIFY(item != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(item->status.load(), Status::complete_new, 5000);
    QVERIFY(testing::read_file(item->path) ==
            demo::stream_bytes(largest->seed, 0, largest->size));
    // The scheduler tick hands the finished download to the history, written on the store thread.
    QTRY_VERIFY_WITH_TIMEOUT(history::find(video.id).has_value(), 10000);
    QCOMPARE(history::find(video.id)->path, item->path);
    QCOMPARE(history::find(video.id)->size, largest->size);
    first.form1->close();

    site_.clear_requests();
    ProgramStart& second = start_program();
    QTRY_COMPARE_WITH_TIMEOUT(second.form1->downloadlist->count(), 1, 20000);
    QCOMPARE(second.state->table.at(0)->status.load(), Status::complete);
    QVERIFY(second.form1->windowTitle().startsWith("Zephyra "));
    // Found by its sidecar file: the watch page was not asked for again.
    QVERIFY(site_.requests_for("/watch?v=" + video.id).empty());
    second.form1->downloadlist->setCurrentRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(second.form1->Label3->text(), QString("download complete"), 5000);
  }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");  // width and height 0: sized to its text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 433, 476) << "" << 11;
    QTest::newRow("wb1") << "wb1" << QRect(433, 0, 291, 476) << "" << 11;
    QTest::newRow("Label1") << "Label1" << QRect(8, 8, 0, 0) << "URL to Youtube video or keyword:" << 13;
    QTest::newRow("Edit1") << "Edit1" << QRect(16, 32, 409, 28) << "http://HOST/videos?feature=mh" << 16;
    QTest::newRow("Label2") << "Label2" << QRect(8, 72, 0, 0) << "Save to:" << 13;
    QTest::newRow("Edit2") << "Edit2" << QRect(16, 96, 409, 28) << "" << 16;
    QTest::newRow("Label5") << "Label5" << QRect(240, 128, 0, 0) << "Loading..." << 11;
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(16, 152, 121, 33) << "Download" << 13;
    QTest::newRow("BitBtn3") << "BitBtn3" << QRect(350, 168, 75, 17) << "settings" << 11;
    QTest::newRow("downloadlist") << "downloadlist" << QRect(16, 192, 409, 201) << "" << 11;
    QTest::newRow("Label3") << "Label3" << QRect(8, 409, 0, 0) << "progress" << 11;
    QTest::newRow("pbar1") << "pbar1" << QRect(16, 424, 409, 22) << "" << 11;
    QTest::newRow("Label4") << "Label4" << QRect(8, 456, 0, 0) << "Zephyra" << 11;
    QTest::newRow("Label6") << "Label6" << QRect(72, 456, 0, 0) << kQueueNoteCaption << 11;
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, pixels);
    ProgramStart& program = start_program();
    program.form1->Timer1->stop();  // the layout as created, before the first tick
    auto* widget = program.form1->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (!geometry.size().isEmpty()) QCOMPARE(widget->size(), geometry.size());
    QCOMPARE(widget->font().pixelSize(), pixels);
    text.replace("HOST", QString::fromStdString(host()));
    if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && !text.isEmpty()) QCOMPARE(edit->text(), text);
    if (auto* button = qobject_cast<QPushButton*>(widget)) QCOMPARE(button->text(), text);
    QCOMPARE(program.form1->size(), QSize(724, 476));
    QCOMPARE(program.form1->windowTitle(), QString("Zephyra"));
    QVERIFY(!program.form1->Label5->isVisible());
    QVERIFY(!program.form1->Label6->isVisible());
    QVERIFY(program.form1->Timer1->interval() == 300 && program.form1->Timer2->interval() == 2000);
    QVERIFY(!program.form1->Timer2->isActive());
  }

  // A store that can't be written: the first failed save of the queue shows Label6, with the
  // reason as its tool tip and no dialog in the way, and the download goes on to the end.
  void a_queue_that_cannot_be_stored_shows_a_note_and_downloads_on() {
    const demo::DemoVideo& video = catalog_.at(1);
    const demo::DemoStream* largest = &video.streams.front();
    for (const auto& s : video.streams)
      if (s.size > largest->size) largest = &s;
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    // A plain file as the configuration folder: nothing can be stored under it, by root either.
    const std::string blocked = (fresh.folder() / "blocked").string();
    std::ofstream(blocked) << "not a folder";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(blocked));

    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    QVERIFY(!program.form1->Label6->isVisible());  // nothing saved yet, nothing to say
    program.form1->Edit2->setText(QString::fromStdString(home_.file("unstored")));
    program.form1->Edit1->setText(QString::fromStdString("http://" + host() + "/watch?v=" + video.id));
    QTest::keyClick(program.form1->Edit1, Qt::Key_Enter);

    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Label6->isVisible(), 20000);
    QCOMPARE(program.form1->Label6->text(), QString(kQueueNoteCaption));
    QVERIFY2(program.form1->Label6->toolTip().contains("Not a directory"),
             qPrintable(program.form1->Label6->toolTip()));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(program.state->queue.told());

    QTRY_COMPARE_WITH_TIMEOUT(program.form1->downloadlist->count(), 1, 20000);
    program.form1->downloadlist->setCurrentRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(program.form1->Label3->text(), QString("download complete"), 30000);
    const auto item = program.state->table.at(0);
    QVERIFY(item != nullptr);
    QVERIFY(testing::read_file(item->path) == demo::stream_bytes(largest->seed, 0, largest->size));
    QVERIFY(program.form1->Label6->isVisible());
  }

  // Whatever the stored queue holds, the first tick starts the scheduler and sets the caption.
  // Every resolution the window starts ends visibly beside Download: "resolving..." while it
  // runs, and a failure's reason afterwards, without a message box.
  void a_download_says_it_resolves_and_why_it_failed_data() {
    QTest::addColumn<QString>("typed");   // HOST stands for the demo site
    QTest::addColumn<QString>("folder");  // "Save to:" under the home folder
    QTest::addColumn<QString>("reason");  // what Label7 keeps saying; empty: it succeeds and the note goes
    const QString video = QString::fromStdString(catalog_.at(2).id);
    QTest::newRow("unknown video") << "http://HOST/watch?v=NoSuchVideo1" << "videos" << "HTTP 404";
    QTest::newRow("no usable id") << "http://HOST/watch?v=../x" << "videos" << "no usable video id";
    QTest::newRow("folder under a file") << "http://HOST/watch?v=" + video << "a file/videos"
                                         << "the save folder can't be created: Not a directory";
    QTest::newRow("two new folder levels") << "http://HOST/watch?v=" + video << "new/deeper" << "";
    // No failure, but what was left out is told the same way.
    QTest::newRow("a listing beyond its cap") << "http://HOST/many" << "videos"
                                              << "499 more videos beyond the first 1001 left out";
  }
  void a_download_says_it_resolves_and_why_it_failed() {
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    testing::write_file(home_.file("a file"), "x");
    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    const std::string save_to = home_.file(folder.toStdString());
    program.form1->Edit2->setText(QString::fromStdString(save_to));
    typed.replace("HOST", QString::fromStdString(host()));
    site_.set_delay(400);  // long enough to see the note while the page is on its way
    program.form1->Edit1->setText(typed);

    QTest::mouseClick(program.form1->BitBtn1, Qt::LeftButton);
    QLabel* note = program.form1->Label7;
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString("resolving..."));
    QVERIFY(!note->accessibleName().isEmpty());

    if (reason.isEmpty()) {
      QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 20000);
      QCOMPARE(program.state->table.download_count(), 1);
      QVERIFY(std::filesystem::is_directory(save_to));
    } else {
      QTRY_VERIFY2_WITH_TIMEOUT(note->text().contains(reason), qPrintable(note->text()), 20000);
      QVERIFY(note->isVisible());
      program.form1->Timer1Timer();  // a display tick leaves the reason in place
      QVERIFY(note->isVisible() && note->text().contains(reason));
      QCOMPARE(program.state->table.download_count(), 0);
    }
    site_.set_delay(0);
  }

  // A video the history holds is not fetched again: Label7 says when and where it was saved,
  // and its button, Shift+Enter or a shift-click on Download fetch it all the same.
  void a_downloaded_video_is_not_fetched_again_until_asked_data() {
    QTest::addColumn<QString>("again");
    QTest::newRow("the note's button") << "button";
    QTest::newRow("shift+enter") << "shift+enter";
    QTest::newRow("shift-click on Download") << "shift+click";
  }
  void a_downloaded_video_is_not_fetched_again_until_asked() {
    QFETCH(QString, again);
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    const demo::DemoVideo& video = catalog_.at(3);
    const HistoryEntry before{video.id, "Earlier",  "video/mp4", "medium",
                              10,       "/old/place/Earlier.mp4", 1'700'000'000};
    QVERIFY(history::record(before));
    ProgramStart& program = start_program();
    TForm1& form = *program.form1;
    QTRY_VERIFY_WITH_TIMEOUT(form.Timer2->isActive(), 5000);
    // A folder per row: a video found whole through its sidecar is not fetched at all.
    form.Edit2->setText(QString::fromStdString(home_.file("again-" + again.toStdString())));
    site_.clear_requests();
    const std::string watch = "/watch?v=" + video.id;
    form.Edit1->setText(QString::fromStdString("http://" + host() + watch));
    QTest::keyClick(form.Edit1, Qt::Key_Return);

    QTRY_VERIFY_WITH_TIMEOUT(form.BitBtn4->isVisible(), 10000);
    const QString said = already_downloaded_text(before);
    QVERIFY2(said.startsWith("already downloaded on ") && said.endsWith(": /old/place/Earlier.mp4"),
             qPrintable(said));
    QVERIFY(form.Label7->isVisible());
    QVERIFY(form.Label7->text().startsWith("already downloaded on"));
    QCOMPARE(form.Label7->toolTip(), QString::fromStdString("http://" + host() + watch) + ": " + said);
    QVERIFY(site_.requests_for(watch).empty());
    QCOMPARE(program.state->table.download_count(), 0);
    // The offer waits for the user: no timer of the note is set to take it away, and a display
    // tick leaves it.
    const QList<QTimer*> timers = form.Label7->findChildren<QTimer*>();
    QVERIFY(!timers.isEmpty());
    for (const QTimer* timer : timers) QVERIFY(!timer->isActive());
    form.Timer1Timer();
    QVERIFY(form.Label7->isVisible() && form.BitBtn4->isVisible());

    if (again == "button")
      QTest::mouseClick(form.BitBtn4, Qt::LeftButton);
    else if (again == "shift+enter")
      QTest::keyClick(form.Edit1, Qt::Key_Return, Qt::ShiftModifier);
    else
      QTest::mouseClick(form.BitBtn1, Qt::LeftButton, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(), 1, 20000);
    QVERIFY(!site_.requests_for(watch).empty());
    QVERIFY(!form.BitBtn4->isVisible());
    QCOMPARE(program.state->table.at(0)->id, video.id);
    // The new download replaces the history's entry as soon as its run ends, and within this
    // row: the next row's store must not receive it.
    QTRY_VERIFY_WITH_TIMEOUT(history::find(video.id) &&
                                 history::find(video.id)->path.find("/again-") != std::string::npos,
                             30000);
    form.Timer1->stop();
    form.Timer2->stop();
    program.state->settings.flush();
  }

  // Download again fetches the video anew from the site into a free name beside the old file,
  // whether the old row is still listed or was removed with its file kept: neither the old file
  // nor its sidecar passes for the new download, and the old file is left as it was.
  void download_again_fetches_a_new_file_beside_the_old_one_data() {
    QTest::addColumn<bool>("row_removed");
    QTest::newRow("the old row still listed") << false;
    QTest::newRow("the old row removed, its file kept") << true;
  }
  void download_again_fetches_a_new_file_beside_the_old_one() {
    QFETCH(bool, row_removed);
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    const demo::DemoVideo& video = catalog_.at(4);
    std::size_t largest = 0;
    for (std::size_t i = 0; i < video.streams.size(); ++i)
      if (video.streams[i].size > video.streams[largest].size) largest = i;
    const std::string bytes =
        demo::stream_bytes(video.streams[largest].seed, 0, video.streams[largest].size);
    ProgramStart& program = start_program();
    TForm1& form = *program.form1;
    QTRY_VERIFY_WITH_TIMEOUT(form.Timer2->isActive(), 5000);
    form.Edit2->setText(QString::fromStdString(home_.file(row_removed ? "again-removed" : "again-kept")));
    const QString watch = QString::fromStdString("http://" + host() + "/watch?v=" + video.id);
    form.Edit1->setText(watch);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(), 1, 20000);
    const auto first = program.state->table.at(0);
    QTRY_VERIFY_WITH_TIMEOUT(is_complete(first->status.load()), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(history::find(video.id).has_value(), 10000);
    QVERIFY(testing::read_file(first->path) == bytes);
    if (row_removed) {
      form.Timer1Timer();
      form.downloadlist->setCurrentRow(0);
      form.downloadlist->setFocus();
      QTest::keyClick(form.downloadlist, Qt::Key_Delete);
      QCOMPARE(program.state->table.download_count(), 0);
    }

    site_.clear_requests();
    form.Edit1->setFocus();  // Enter on the list would open the file
    form.Edit1->setText(watch);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(form.BitBtn4->isVisible(), 10000);
    QTest::mouseClick(form.BitBtn4, Qt::LeftButton);
    const int rows = row_removed ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(), rows, 20000);
    const auto again = program.state->table.at(rows - 1);
    const std::filesystem::path old_path(first->path);
    const std::string new_name =
        old_path.stem().string() + " (2)" + old_path.extension().string();
    QCOMPARE(QString::fromStdString(again->name), QString::fromStdString(new_name));
    QTRY_COMPARE_WITH_TIMEOUT(again->status.load(), Status::complete_new, 30000);
    QVERIFY(testing::read_file(again->path) == bytes);
    QVERIFY(testing::read_file(first->path) == bytes);
    QVERIFY(!site_.requests_for(demo::stream_path(video, largest)).empty());
    // The sidecar beside is the new file's: a later resolution finds the new file, not the old.
    const auto sidecar = read_sidecar(sidecar_path(folder_of(again->path), video.id));
    QVERIFY(sidecar.has_value());
    QCOMPARE(QString::fromStdString(sidecar->path), QString::fromStdString(again->path));
    form.Timer1->stop();
    form.Timer2->stop();
    program.state->settings.flush();
  }

  // The popup menu's "history..." lists the history newest first; the filter box narrows it by
  // title (the answers come from the store's thread); open, show in folder and download again
  // act on the chosen entry.
  void the_history_dialog_filters_opens_and_downloads_again() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    const demo::DemoVideo& video = catalog_.at(2);
    QVERIFY(history::record({"older1", "Harbour Lights", "video/webm", "large", 5, "/v/Harbour Lights.webm", 100}));
    QVERIFY(history::record({video.id, "Pure Jazz", "video/mp4", "medium", 7, "/v/Pure Jazz.mp4", 300}));
    QVERIFY(history::record({"newer3", "Jazz Harbour", "video/mp4", "small", 9, "/w/Jazz Harbour.mp4", 200}));
    ProgramStart& program = start_program();
    TForm1& form = *program.form1;
    QTRY_VERIFY_WITH_TIMEOUT(form.Timer2->isActive(), 5000);
    form.Edit2->setText(QString::fromStdString(home_.file("history")));
    QVERIFY(form.history1 != nullptr && form.popup1->actions().contains(form.history1));
    form.history1->trigger();
    auto* dialog = form.findChild<HistoryDialog*>();
    QVERIFY(dialog != nullptr && dialog->isVisible());
    const auto titles = [dialog] {
      QStringList shown;
      for (int i = 0; i < dialog->entries->topLevelItemCount(); ++i) shown << dialog->entries->topLevelItem(i)->text(1);
      return shown;
    };
    QTRY_COMPARE(titles(), (QStringList{"Pure Jazz", "Jazz Harbour", "Harbour Lights"}));

    QTest::keyClicks(dialog->Edit1, "harb");
    QTRY_COMPARE(titles(), (QStringList{"Jazz Harbour", "Harbour Lights"}));
    dialog->entries->setCurrentItem(dialog->entries->topLevelItem(1));
    shell_.calls.clear();
    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    QCOMPARE(shell_.calls.size(), std::size_t{2});
    QCOMPARE(shell_.calls[0].verb, std::string("open"));
    QCOMPARE(shell_.calls[0].target, std::string("/v/Harbour Lights.webm"));
    QCOMPARE(shell_.calls[1].verb, std::string("show"));
    QCOMPARE(shell_.calls[1].target, std::string("/v/Harbour Lights.webm"));

    dialog->Edit1->clear();
    QTest::keyClicks(dialog->Edit1, "nothing like it");
    QTRY_COMPARE(titles(), QStringList{});
    QVERIFY(!dialog->BitBtn1->isEnabled() && !dialog->BitBtn3->isEnabled());

    // Download again: the video the history holds is fetched all the same.
    dialog->Edit1->clear();
    QTest::keyClicks(dialog->Edit1, "pure");
    QTRY_COMPARE(titles(), QStringList{"Pure Jazz"});
    site_.clear_requests();
    QTest::mouseClick(dialog->BitBtn3, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(), 1, 20000);
    QCOMPARE(program.state->table.at(0)->id, video.id);
    QVERIFY(!site_.requests_for("/watch?v=" + video.id).empty());
    form.Timer2->stop();
    dialog->close();
  }

  void a_failed_pick_is_told_beside_download_and_the_reason_goes_in_time() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    program.form1->Edit2->setText(QString::fromStdString(home_.file("videos")));
    AppState* state = program.state.get();
    std::thread([state] { start_download_list(state->resolver, {"NoSuchVideo2"}); }).join();
    QLabel* note = program.form1->Label7;
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible() && note->text().contains("HTTP 404"), 5000);
    QVERIFY(note->toolTip().contains("NoSuchVideo2"));
    // Shown for several seconds, then gone when nothing else resolves.
    QTest::qWait(TForm1::kReasonShownMs / 2);
    QVERIFY(note->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), TForm1::kReasonShownMs);
  }

  void typing_a_folder_stores_it_once_typing_pauses() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    const std::string folder = home_.file("typed");
    program.form1->Edit2->setText(QString::fromStdString(folder));
    program.form1->Edit2->setFocus();
    QTest::keyClicks(program.form1->Edit2, "/abc");
    // The model has every keystroke at once; the store waits for the pause.
    QCOMPARE(program.state->settings.dirtosave(), folder + "/abc");
    program.state->settings.flush();
    QVERIFY(!RegistryKey::open(kSettingsKey)->value_exists("dirtosave"));
    QTRY_COMPARE_WITH_TIMEOUT(RegistryKey::open(kSettingsKey)->read_string("dirtosave"),
                              std::optional<std::string>(folder + "/abc"), 5000);
    // Closing the window while typing stores what is typed.
    QTest::keyClicks(program.form1->Edit2, "d");
    program.form1->close();
    program.state->settings.flush();
    QCOMPARE(RegistryKey::open(kSettingsKey)->read_string("dirtosave"),
             std::optional<std::string>(folder + "/abcd"));
  }

  // The settings' walk from the windows to the tick: one home, the model, between them.
  void save_to_shows_the_loaded_folder_and_stores_each_typed_text() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    const std::string stored_folder = home_.file("stored folder");
    QVERIFY(RegistryKey::open(kSettingsKey)->write_string("dirtosave", stored_folder));
    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    QCOMPARE(program.form1->Edit2->text(), QString::fromStdString(stored_folder));
    QCOMPARE(program.state->settings.dirtosave(), stored_folder);

    program.form1->Edit2->setFocus();
    QTest::keyClicks(program.form1->Edit2, "/a");
    QCOMPARE(program.state->settings.dirtosave(), stored_folder + "/a");
    QTRY_COMPARE_WITH_TIMEOUT(RegistryKey::open(kSettingsKey)->read_string("dirtosave"),
                              std::optional<std::string>(stored_folder + "/a"), 5000);
  }

  void a_ticked_then_cancelled_execute_box_acts_at_the_next_tick() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    program.form1->BitBtn3->click();
    QVERIFY(QTest::qWaitForWindowExposed(program.form2.get()));
    QVERIFY(!program.form2->CheckBox2->isChecked());
    program.form2->CheckBox2->click();
    program.form2->BitBtn2->click();  // Cancel
    QVERIFY(!program.form2->isVisible());

    QCOMPARE(program.state->table.add_download("http://s/x", home_.path(), "Exec1", "mp4", "x", 0),
             AddResult::added);
    const auto item = program.state->table.at(0);
    item->status = Status::complete_new;
    shell_.calls.clear();
    program.form1->Timer2Timer();
    QCOMPARE(shell_.calls, (std::vector<RecordingShell::Call>{{"open", item->path}}));
    // Nothing was stored: the next start reads the box clear again.
    program.state->settings.flush();
    QVERIFY(!RegistryKey::open(kSettingsKey)->value_exists("execafterdl"));
  }

  void first_tick_data() {
    QTest::addColumn<int>("kind");  // 0 no dllist, 1 empty text, 2 a number instead of text
    QTest::newRow("no stored queue") << 0;
    QTest::newRow("empty stored queue") << 1;
    QTest::newRow("queue stored with the wrong type") << 2;
  }
  void first_tick() {
    QFETCH(int, kind);
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    {
      auto key = RegistryKey::open(kSettingsKey);
      QVERIFY(key.has_value());
      if (kind == 1) QVERIFY(key->write_string("dllist", ""));
      if (kind == 2) QVERIFY(key->write_integer("dllist", 7));
      QVERIFY(key->write_integer("maxdls", 9));
    }
    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    QCOMPARE(program.form1->windowTitle(), QString("Zephyra 1.1.2.7"));
    // A queue of the wrong type ends the reading before the settings are loaded.
    QCOMPARE(program.state->settings.number(Setting::maxdls), kind == 2 ? 5 : 9);
    QTest::qWait(100);
    QCOMPARE(program.state->table.download_count(), 0);
  }

  // The first tick starts the version thread and then the restore thread; a start that throws
  // (no threads left) costs only that thread.
  void first_tick_survives_threads_that_cannot_start_data() {
    QTest::addColumn<bool>("version_fails");
    QTest::addColumn<bool>("restore_fails");
    QTest::newRow("version thread can't start") << true << false;
    QTest::newRow("restore thread can't start") << false << true;
    QTest::newRow("neither can start") << true << true;
  }
  void first_tick_survives_threads_that_cannot_start() {
    QFETCH(bool, version_fails);
    QFETCH(bool, restore_fails);
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    const std::string id = catalog_.at(2).id;
    {
      auto key = RegistryKey::open(kSettingsKey);
      QVERIFY(key.has_value());
      QVERIFY(key->write_string("dllist", id + "\r\n"));
      QVERIFY(key->write_string("dirtosave", home_.file("restored")));
    }
    site_.clear_requests();
    ProgramStart& program = start_program();
    auto version_checked = std::make_shared<std::atomic<bool>>(false);
    program.form1->check_version = [version_checked] { version_checked->store(true); };
    auto starts = std::make_shared<std::atomic<int>>(0);
    program.form1->start_thread = [starts, version_fails, restore_fails,
                                   owned = TForm1::start_owned(*program.state)](const char* what, std::function<void()> work) {
      const int call = starts->fetch_add(1);
      if ((call == 0 && version_fails) || (call == 1 && restore_fails))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      owned(what, std::move(work));
    };

    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    QCOMPARE(program.form1->windowTitle(), QString("Zephyra 1.1.2.7"));
    QCOMPARE(starts->load(), 2);  // the restore was tried after the version thread failed
    const std::string watch = "/watch?v=" + id;
    if (!restore_fails) QTRY_VERIFY_WITH_TIMEOUT(!site_.requests_for(watch).empty(), 20000);
    if (!version_fails) QTRY_VERIFY_WITH_TIMEOUT(version_checked->load(), 5000);
    QTest::qWait(200);
    QCOMPARE(version_checked->load(), !version_fails);
    if (restore_fails) QVERIFY(site_.requests_for(watch).empty());
    program.form1->Timer2->stop();  // the restored download is not this test's concern
  }

  // The main window's close ends the message loop even while both dialogs are open; a dialog
  // left open must not keep a program running with no main window.
  void closing_the_main_window_ends_the_program_while_dialogs_are_open() {
    ProgramStart& program = start_program();
    program.form1->Timer1->stop();  // no start-up: only the windows matter here
    program.form1->BitBtn3Click();
    program.form3->show_candidates(CandidateList{{"abc"}, {"A title"}});
    QVERIFY(program.form2->isVisible() && program.form3->isVisible());

    bool gave_up = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&gave_up] {
      gave_up = true;
      QCoreApplication::exit(1);
    });
    guard.start(20000);
    QTimer::singleShot(0, program.form1.get(), [&program] { program.form1->close(); });
    const int code = QCoreApplication::exec();
    QVERIFY(!gave_up);
    QCOMPARE(code, 0);
    program.form2->close();
    program.form3->close();
  }

  void exception_in_a_handler_leaves_the_window_usable() {
    ProgramStart& program = start_program();
    QTimer::singleShot(0, program.form1.get(), [] { throw std::runtime_error("escaped"); });
    QTest::qWait(50);
    site_.clear_requests();
    program.form1->Edit1->setText("after");
    QTest::mouseClick(program.form1->BitBtn1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!site_.requests_for("/results?search_query=after").empty(), 20000);
  }

  // Last: a store set aside is told to every window made after it in this process, as to the one
  // window a program has. The damaged store's name shows in Label6's tool tip, and the window
  // starts on fresh settings without a dialog in the way.
  void a_damaged_store_is_set_aside_and_the_note_says_where_it_is_kept() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    std::filesystem::create_directories(fresh.database().parent_path());
    std::ofstream(fresh.database()) << "[Settings]\nmaxdls=3\n";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(fresh.folder().string()));
    store_damage::allow_setting_aside(true);  // as the program does once it holds the lock

    ProgramStart& program = start_program();
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Label6->isVisible(), 20000);
    store_damage::allow_setting_aside(false);
    QCOMPARE(program.form1->Label6->text(), QString(kStoreNoteCaption));
    const QString tip = program.form1->Label6->toolTip();
    QVERIFY2(tip.contains("(file is not a database); it is kept as " +
                          QString::fromStdString(fresh.database().string()) + ".damaged-"),
             qPrintable(tip));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000);
    QVERIFY(RegistryKey::open("\\SOFTWARE\\Talvik\\Zephyra\\Settings").has_value());  // the fresh store
  }

  static std::optional<std::string> stored_folder() {
    const auto key = RegistryKey::open(kSettingsKey);
    return key ? key->read_string("dirtosave") : std::nullopt;
  }

  // "~/Movies" is the home folder's, never ./~/Movies below where the program started; a
  // relative folder is refused beside the entry, and by Download, with the reason.
  void save_to_takes_the_home_folder_for_a_tilde_and_refuses_a_relative_folder() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    ProgramStart& program = start_program();
    TForm1& form = *program.form1;
    QTRY_VERIFY_WITH_TIMEOUT(form.Timer2->isActive(), 5000);
    const QString refused("the save folder is not a full path: start it with / or ~/");
    const QString address = QString::fromStdString("http://" + host() + "/watch?v=" + catalog_.at(1).id);

    form.Edit2->setText("Movies");
    QTRY_VERIFY_WITH_TIMEOUT(form.Label7->isVisible() && form.Label7->text() == refused, 5000);
    form.Edit1->setText(address);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form.Label7->text(), refused, 20000);
    QCOMPARE(program.state->table.download_count(), 0);
    QVERIFY(!std::filesystem::exists("Movies"));

    form.Edit2->setText("~/Movies");
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(), 1, 20000);
    const auto item = program.state->table.at(0);
    QCOMPARE(QString::fromStdString(item->path), QString::fromStdString(home_.file("Movies/" + item->name)));
    QTRY_VERIFY_WITH_TIMEOUT(item->status.load() == Status::complete_new, 30000);
    QVERIFY(std::filesystem::is_regular_file(item->path));
    QVERIFY(!std::filesystem::exists("~"));
    QTRY_COMPARE_WITH_TIMEOUT(stored_folder(), std::optional<std::string>("~/Movies"), 5000);  // as typed
  }

  // The start-up step loads the settings at the first tick: a folder typed before it stays in
  // the entry and the model, and is the one stored, not the folder stored by the last run.
  void a_folder_typed_before_the_start_up_load_is_kept_and_stored() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    QVERIFY(RegistryKey::open(kSettingsKey)->write_string("dirtosave", home_.file("old folder")));
    ProgramStart& program = start_program();
    TForm1& form = *program.form1;
    QVERIFY(!form.Timer2->isActive());  // the first tick is still to come
    const QString typed = QString::fromStdString(home_.file("typed at once"));
    form.Edit2->setText(typed);
    QTRY_VERIFY_WITH_TIMEOUT(form.Timer2->isActive(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(stored_folder(), std::optional<std::string>(typed.toStdString()), 5000);
    QCOMPARE(form.Edit2->text(), typed);
    QCOMPARE(QString::fromStdString(program.state->settings.dirtosave()), typed);
  }

  // A logout's SIGTERM, a real signal to this process, ends the program as closing the window
  // does: the folder typed a moment before is stored, not lost with the process.
  void sigterm_stores_a_folder_still_being_typed() {
    registry_test::TemporaryConfig fresh;
    QVERIFY(fresh.ok());
    ProgramStart& program = start_program();
    TForm1& form = *program.form1;
    QTRY_VERIFY_WITH_TIMEOUT(form.Timer2->isActive(), 5000);
    const TerminationWatch termination([&form] { end_program(form); });
    QVERIFY(termination.watching());
    const std::string typed = home_.file("typed before the signal");
    form.Edit2->setText(QString::fromStdString(typed));
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 5000);
    program.state->settings.flush();
    QCOMPARE(stored_folder(), std::optional<std::string>(typed));
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"

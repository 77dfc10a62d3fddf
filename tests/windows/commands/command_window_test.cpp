// The item commands through the real main window: keys, mouse and popup menu on the download
// list, with a recording shell, real files and, for pause, start and restart, real workers
// against the local site.
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "qt/desktop_shell.h"
#include "qt/ui_post.h"
#include "demo_site/demo_site.h"
#include "Unit1/list_actions.h"
#include "manager/item_commands.h"
#include "platform/store/registry.h"
#include "platform/store/registry_support.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kStreamSize = 400000;
constexpr int kWaitMs = 60000;  // for the deletion thread: bounded, never a measure
const VideoSite kSite{"site.test", "site.test"};

// One window over its own table, configuration folder and download folder.
struct Window {
  // `desktop`: the window opens files with the desktop's own opener, not the recording shell.
  explicit Window(bool desktop = false) : state{kSite, "http://vendor.invalid", desktop ? static_cast<Shell&>(opener) : shell} {
    // The test drives the list itself: no display tick rebuilds rows or starts queued items.
    form.Timer1->stop();
    form.show();
  }
  ~Window() {
    // No worker may outlive the site and the folder. The session's news holds items until told.
    for (const auto& item : items) stop_transfer(*item);
    state.session.look_back();
    // Events run meanwhile: a deletion still at work settles its items through them.
    for (const auto& item : items) QTRY_VERIFY_WITH_TIMEOUT(item.use_count() <= 2, kWaitMs);
  }

  // Item n: id "vn", file "tn.mp4"; its output and sidecar files exist when `files` is set.
  std::shared_ptr<Tinetfile> add(int n, Status status, bool files = false,
                                 const std::string& url = {}) {
    const std::string address = url.empty() ? "http://site.test/v/" + std::to_string(n) : url;
    const bool added = table().add_download(address, dir.path(), "t" + std::to_string(n), "mp4",
                                            id(n), 0) == AddResult::added;
    if (!added) return nullptr;
    items.push_back(table().at(table().download_count() - 1));
    items.back()->status = status;
    if (files) {
      testing::write_file(output(n), "video " + std::to_string(n));
      testing::write_file(sidecar(n), "sidecar " + std::to_string(n));
    }
    return items.back();
  }
  void add_rows(int count, bool files = false) {
    for (int n = 0; n < count; ++n) add(n, Status::complete, files);
    form.update_list();
  }

  QPoint row_point(int row) const {
    return list()->visualRect(list()->row_index(row)).center();
  }
  void click(int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, row_point(row));
  }
  void right_click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list()->viewport(), Qt::RightButton, modifiers, at);
  }
  QList<int> selected() const {
    QList<int> rows;
    for (int row = 0; row < list()->count(); ++row)
      if (list()->selectionModel()->isSelected(list()->row_index(row))) rows << row;
    return rows;
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& item : table().snapshot()) out.push_back(item->id);
    return out;
  }
  static std::string dllist() {
    auto key = RegistryKey::open(registry_test::kSettingsKey);
    return key ? key->read_string("dllist").value_or("(none)") : "(no key)";
  }
  QAction* action(const char* name) const {
    return form.popup1->findChild<QAction*>(QString::fromLatin1(name));
  }

  static std::string id(int n) { return "v" + std::to_string(n); }
  std::string output(int n) const { return dir.file("t" + std::to_string(n) + ".mp4"); }
  std::string sidecar(int n) const { return dir.file(id(n) + ".info"); }
  DownloadTable& table() const { return state.table; }
  DownloadListWidget* list() const { return form.downloadlist; }

  registry_test::TemporaryConfig config;
  testing::TempDir dir;
  RecordingShell shell;
  DesktopShell opener;
  mutable AppState state;
  mutable TForm1 form{state};
  std::vector<std::shared_ptr<Tinetfile>> items;
};

RecordingShell::Call call(const std::string& verb, const std::string& target) {
  return {verb, target};
}

// Deletes as zephyra-cli does and notes where it ran. Its first call holds the file until the
// UI thread has run a step posted meanwhile (bounded, so a UI thread that waits on the disposal
// fails the test instead of hanging it).
class WatchedDisposal : public FileDisposal {
 public:
  struct Seen {
    int calls = 0;
    int on_ui_thread = 0;
    bool ui_ran_meanwhile = false;
  };
  Result dispose(const std::string& path) override {
    bool first = false;
    {
      const std::lock_guard lock(mutex_);
      first = seen_.calls++ == 0;
      if (on_ui_thread()) ++seen_.on_ui_thread;
    }
    if (first) {
      post_to_ui([this] {
        {
          const std::lock_guard lock(mutex_);
          seen_.ui_ran_meanwhile = true;
        }
        ui_ran_.notify_all();
      });
      std::unique_lock lock(mutex_);
      ui_ran_.wait_for(lock, std::chrono::seconds(20), [this] { return seen_.ui_ran_meanwhile; });
    }
    return plain_.delete_for_good(path);
  }
  Result delete_for_good(const std::string& path) override { return plain_.delete_for_good(path); }
  bool confirm_delete_for_good() override { return false; }
  Seen seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable ui_ran_;  // with mutex_
  Seen seen_;                       // guarded by mutex_
  PlainDelete plain_;
};

}  // namespace

// Receives what the desktop's opener is handed, through Qt's own handler registry.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void handle(const QUrl& url) { urls << url; }
};

class CommandWindowTest : public QObject {
  Q_OBJECT
 private:
  testing::TempDir home_;
  std::unique_ptr<Window> w_;

 private slots:
  void initTestCase() {
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    // "Delete with file" moves files to the freedesktop trash: $XDG_DATA_HOME/Trash, here.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home_.file("data")));
  }
  void init() {
    w_ = std::make_unique<Window>();
    QVERIFY(w_->config.ok());
    QVERIFY(QTest::qWaitForWindowExposed(&w_->form));
  }
  void cleanup() {
    if (w_) w_->form.popup1->hide();
    w_.reset();
  }

  // No file manager can be reached on a bus that does not exist: the folder is opened.
  void desktop_shell_hands_files_addresses_and_folders_to_the_opener() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zephyra-bus");
    UrlRecorder recorder;
    for (const char* scheme : {"file", "http"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "handle");
    DesktopShell shell;
    const std::string file = w_->dir.file("a clip #1.mp4");
    shell.open(file);
    shell.open("http://site.test/watch?v=v1");
    shell.show_in_folder(file);
    for (const char* scheme : {"file", "http"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file)),
                                         QUrl(QStringLiteral("http://site.test/watch?v=v1")),
                                         QUrl::fromLocalFile(QString::fromStdString(w_->dir.path()))}));
  }

  // The eight item commands, then apart from them "paste addresses", "history..." and
  // "details...", then the moves in the queue with their keys, then the commands on every item
  // and the switches.
  void popup_menu_holds_the_eight_entries_in_order() {
    const QList<QAction*> all = w_->form.popup1->actions();
    QCOMPARE(all.size(), qsizetype(kPopupMenu.size()) + 5 + qsizetype(kQueueMoveMenu.size()) + 8);
    QCOMPARE(all[11], w_->form.details1);
    QCOMPARE(w_->form.details1->text(), QStringLiteral("details..."));
    QVERIFY(all[12]->isSeparator());
    const QAction* const moves[] = {w_->form.moveup1, w_->form.movedown1, w_->form.movetop1, w_->form.movebottom1};
    const char* const move_keys[] = {"Ctrl+Up", "Ctrl+Down", "Ctrl+Home", "Ctrl+End"};
    for (std::size_t i = 0; i < kQueueMoveMenu.size(); ++i) {
      QCOMPARE(all[13 + qsizetype(i)], moves[i]);
      QCOMPARE(moves[i]->text().toStdString(), std::string(kQueueMoveMenu[i].caption));
      QCOMPARE(moves[i]->shortcuts().front().toString(), QString::fromLatin1(move_keys[i]));
      QVERIFY(w_->form.downloadlist->actions().contains(const_cast<QAction*>(moves[i])));
    }
    const qsizetype everyday = 13 + qsizetype(kQueueMoveMenu.size());
    QVERIFY(all[everyday]->isSeparator());
    QCOMPARE(all[everyday + 1]->objectName(), QStringLiteral("pauseall1"));
    QCOMPARE(all[everyday + 2]->objectName(), QStringLiteral("startall1"));
    QCOMPARE(all[everyday + 3]->objectName(), QStringLiteral("retryfailed1"));
    QVERIFY(all[everyday + 4]->isSeparator());
    QCOMPARE(all[everyday + 5], w_->form.speedlimit1());
    QCOMPARE(all[everyday + 6], w_->form.watchclipboard1());
    QCOMPARE(all[everyday + 7], w_->form.audioonly1());
    QVERIFY(all[8]->isSeparator());
    QCOMPARE(all[9], w_->form.pasteaddresses1);
    QCOMPARE(all[9]->text(), QStringLiteral("p&aste addresses (ctrl+v)"));
    QVERIFY(all[9]->isEnabled());
    QCOMPARE(all[9]->shortcuts(), QKeySequence::keyBindings(QKeySequence::Paste));
    QCOMPARE(all[10], w_->form.history1);
    QCOMPARE(w_->form.history1->text(), QStringLiteral("history..."));
    const QList<QAction*> actions = all.mid(0, qsizetype(kPopupMenu.size()));
    QCOMPARE(actions.size(), qsizetype(kPopupMenu.size()));
    const std::vector<QAction*> members{w_->form.openfile1, w_->form.showfile1,
                                        w_->form.deletefile1, w_->form.deletefile2,
                                        w_->form.pause1, w_->form.start1,
                                        w_->form.restart1, w_->form.Openonyoutube1};
    // The key a caption names is its action's first shortcut, which the menu leaves to the
    // caption.
    const char* const named_keys[] = {"Return", "Ctrl+Return", "Del", "Ctrl+Del", "", "", "", "Shift+Return"};
    for (qsizetype i = 0; i < qsizetype(kPopupMenu.size()); ++i) {
      const PopupMenuEntry& entry = kPopupMenu[static_cast<std::size_t>(i)];
      QCOMPARE(actions[i], members[static_cast<std::size_t>(i)]);
      QCOMPARE(actions[i]->objectName().toStdString(), std::string(entry.name));
      QCOMPARE(actions[i]->text().toStdString(), std::string(entry.caption));
      // Nothing selected: no row to pause, start or restart.
      const bool row_state = entry.command == ItemCommand::pause || entry.command == ItemCommand::start ||
                             entry.command == ItemCommand::restart;
      QCOMPARE(actions[i]->isEnabled(), !row_state);
      QCOMPARE(actions[i]->shortcut().toString(QKeySequence::PortableText),
               QString::fromLatin1(named_keys[i]));
      QVERIFY(!actions[i]->isShortcutVisibleInContextMenu());
      QVERIFY(w_->list()->actions().contains(actions[i]));
    }
    QCOMPARE(actions[0]->text(), QStringLiteral("&open file (enter)"));
    QCOMPARE(actions[7]->text(), QStringLiteral("open on &youtube (shift+enter)"));
  }

  // The focused-row entries act on the focused row, also when other rows are selected.
  void focused_row_entries_reach_the_shell_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("site");
    QTest::newRow("open file") << "openfile1" << "open" << false;
    QTest::newRow("show file") << "showfile1" << "show" << false;
    QTest::newRow("open on site") << "Openonyoutube1" << "open" << true;
  }
  void focused_row_entries_reach_the_shell() {
    QFETCH(QString, name);
    QFETCH(QString, verb);
    QFETCH(bool, site);
    w_->add_rows(3);
    w_->click(0);
    w_->click(2, Qt::ControlModifier);  // rows 0 and 2 selected, row 2 focused
    QCOMPARE(w_->list()->currentRow(), 2);
    w_->action(name.toLatin1().constData())->trigger();
    const std::string target = site ? "http://site.test/watch?v=v2" : w_->output(2);
    QCOMPARE(w_->shell.calls, std::vector{call(verb.toStdString(), target)});
  }

  void enter_keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<QString>("expected");  // verb and what: "open file", "show file", "open site"
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true << "open file";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << "open file";
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << ctrl << true << "show file";
    QTest::newRow("Ctrl+Shift+Enter") << int(Qt::Key_Return) << (ctrl | shift) << true << "show file";
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << shift << true << "open site";
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << alt << true << "open file";
    QTest::newRow("Alt+Shift+Enter") << int(Qt::Key_Return) << (alt | shift) << true << "open site";
    QTest::newRow("Enter, no focused row") << int(Qt::Key_Return) << 0 << false << "";
    QTest::newRow("Ctrl+Enter, no focused row") << int(Qt::Key_Return) << ctrl << false << "";
    QTest::newRow("Shift+Enter, no focused row") << int(Qt::Key_Return) << shift << false << "";
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << true << "";
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << true << "";
  }
  void enter_keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, focus);
    QFETCH(QString, expected);
    w_->add_rows(3);
    if (focus)
      w_->click(1);
    else  // below the rows: the list has the keys, and no row is focused
      QTest::mouseClick(w_->list()->viewport(), Qt::LeftButton, {}, w_->row_point(2) + QPoint(0, 30));
    QVERIFY(w_->list()->hasFocus());
    QCOMPARE(w_->list()->currentRow(), focus ? 1 : -1);
    QTest::keyClick(w_->list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    std::vector<RecordingShell::Call> calls;
    if (expected == "open file") calls = {call("open", w_->output(1))};
    if (expected == "show file") calls = {call("show", w_->output(1))};
    if (expected == "open site") calls = {call("open", "http://site.test/watch?v=v1")};
    QCOMPARE(w_->shell.calls, calls);
    QCOMPARE(w_->table().download_count(), 3);
  }

  // Each entry's key on the list runs that entry's action, whose command reaches the core item
  // of the focused row (row 1 of three, selected alone).
  void keys_run_the_menus_actions_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");  // "open file", "show file", "open site", "row gone", "file gone"
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Enter") << "openfile1" << int(Qt::Key_Return) << 0 << "open file";
    QTest::newRow("Ctrl+Enter") << "showfile1" << int(Qt::Key_Return) << ctrl << "show file";
    QTest::newRow("Shift+Enter") << "Openonyoutube1" << int(Qt::Key_Return) << shift << "open site";
    QTest::newRow("Del") << "deletefile1" << int(Qt::Key_Delete) << 0 << "row gone";
    QTest::newRow("Alt+Shift+Del") << "deletefile1" << int(Qt::Key_Delete) << (alt | shift) << "row gone";
    QTest::newRow("Ctrl+Del") << "deletefile2" << int(Qt::Key_Delete) << ctrl << "file gone";
    QTest::newRow("Ctrl+Shift+Del") << "deletefile2" << int(Qt::Key_Delete) << (ctrl | shift) << "file gone";
  }
  void keys_run_the_menus_actions() {
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    w_->add_rows(3, true);
    w_->click(1);
    QSignalSpy triggered(w_->action(action.toLatin1().constData()), &QAction::triggered);
    QTest::keyClick(w_->list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
    std::vector<RecordingShell::Call> calls;
    if (effect == "open file") calls = {call("open", w_->output(1))};
    if (effect == "show file") calls = {call("show", w_->output(1))};
    if (effect == "open site") calls = {call("open", "http://site.test/watch?v=v1")};
    QCOMPARE(w_->shell.calls, calls);
    if (effect == "file gone") QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), std::string("v0\r\nv2\r\n"), kWaitMs);
    const bool gone = effect == "row gone" || effect == "file gone";
    QCOMPARE(w_->ids(), gone ? (std::vector<std::string>{"v0", "v2"}) : (std::vector<std::string>{"v0", "v1", "v2"}));
    QCOMPARE(fs::exists(w_->output(1)), effect != "file gone");
  }

  // The list's keys are its own: in the address entry they do what an entry does.
  void the_lists_keys_act_only_in_the_list() {
    w_->add_rows(3, true);
    w_->click(1);
    w_->form.Edit1->setFocus();
    QTest::keyClick(w_->form.Edit1, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(w_->form.Edit1, Qt::Key_Delete);
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v1", "v2"}));
    QVERIFY(fs::exists(w_->output(1)));
  }

  void ctrl_a_selects_every_row_and_other_keys_keep_their_list_handling() {
    w_->add_rows(4);
    w_->click(1);
    QTest::keyClick(w_->list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w_->selected(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(w_->list()->currentRow(), 1);
    QTest::keyClick(w_->list(), Qt::Key_Down);
    QCOMPARE(w_->list()->currentRow(), 2);
    QCOMPARE(w_->selected(), QList<int>{2});
    QTest::keyClick(w_->list(), Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(w_->selected(), (QList<int>{2, 3}));
    QVERIFY(w_->shell.calls.empty());
    QCOMPARE(w_->table().download_count(), 4);
  }

  // Rows 1 and 3 of six selected; Del removes the entries, Ctrl+Del their files as well.
  void delete_keys_on_a_multi_selection_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("files_deleted");
    QTest::newRow("Del") << 0 << false;
    QTest::newRow("Ctrl+Del") << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Alt+Del") << int(Qt::ControlModifier | Qt::AltModifier) << true;
    QTest::newRow("Shift+Del") << int(Qt::ShiftModifier) << false;
  }
  void delete_keys_on_a_multi_selection() {
    QFETCH(int, modifiers);
    QFETCH(bool, files_deleted);
    w_->add_rows(6, true);
    w_->click(1);
    w_->click(3, Qt::ControlModifier);
    QCOMPARE(w_->selected(), (QList<int>{1, 3}));

    QTest::keyClick(w_->list(), Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));

    QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), std::string("v0\r\nv2\r\nv4\r\nv5\r\n"), kWaitMs);
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v2", "v4", "v5"}));
    QCOMPARE(w_->table().download_count(), 4);
    for (int n : {1, 3}) {
      QCOMPARE(fs::exists(w_->output(n)), !files_deleted);
      QCOMPARE(fs::exists(w_->sidecar(n)), !files_deleted);
    }
    for (int n : {0, 2, 4, 5}) {
      QVERIFY(fs::exists(w_->output(n)));
      QVERIFY(fs::exists(w_->sidecar(n)));
    }
    QVERIFY(w_->shell.calls.empty());

    // The display tick's rebuild shows the remaining items in their new places.
    w_->form.update_list();
    QCOMPARE(w_->list()->count(), 4);
    QCOMPARE(w_->list()->row_index(1).data().toString(), QStringLiteral("t2.mp4"));
    QCOMPARE(w_->list()->row_index(3).data().toString(), QStringLiteral("t5.mp4"));
  }

  // Del on more than a few rows asks once, No first: No keeps every row, Yes removes them all,
  // and the progress under the list no longer shows the row that went.
  void del_on_many_rows_asks_once_and_clears_the_progress_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("left");
    QTest::newRow("five rows: no question") << 5 << false << 0 << 0;
    QTest::newRow("seven rows, no") << 7 << false << 1 << 7;
    QTest::newRow("seven rows, yes") << 7 << true << 1 << 0;
  }
  void del_on_many_rows_asks_once_and_clears_the_progress() {
    QFETCH(int, rows);
    QFETCH(bool, yes);
    QFETCH(int, questions);
    QFETCH(int, left);
    w_->add_rows(rows);
    w_->items.back()->total = kStreamSize;
    w_->items.back()->received = kStreamSize;
    w_->list()->setCurrentRow(rows - 1);
    w_->form.Timer1Timer();
    QCOMPARE(w_->form.Label3->text(), QString("download complete"));
    w_->list()->setFocus();
    QTest::keyClick(w_->list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w_->selected().size(), rows);
    int asked = 0;
    QTimer answer;
    answer.setInterval(0);
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      ++asked;
      QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    answer.start();
    QTest::keyClick(w_->list(), Qt::Key_Delete);
    answer.stop();
    QCOMPARE(asked, questions);
    QCOMPARE(w_->table().download_count(), left);
    w_->form.Timer1Timer();
    QCOMPARE(w_->list()->count(), left);
    if (left == 0) {
      QCOMPARE(w_->form.Label3->text(), QString("progress"));
      QCOMPARE(w_->form.pbar1->value(), 0);
    }
  }

  // A held key repeats: its repeats must not remove the rows that moved up under it.
  void held_delete_keys_act_once_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Del") << 0;
    QTest::newRow("Ctrl+Del") << int(Qt::ControlModifier);
  }
  void held_delete_keys_act_once() {
    QFETCH(int, modifiers);
    const auto held = Qt::KeyboardModifiers(modifiers);
    w_->add_rows(5, true);
    w_->click(1);
    QTest::keyPress(w_->list(), Qt::Key_Delete, held);
    for (int repeat = 0; repeat < 3; ++repeat) {
      w_->form.update_list();
      // The way a held key comes: through the shortcuts first, marked as a repeat.
      QTest::simulateEvent(w_->list(), true, Qt::Key_Delete, held, QString(), true);
    }
    QTest::keyRelease(w_->list(), Qt::Key_Delete, held);
    QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), std::string("v0\r\nv2\r\nv3\r\nv4\r\n"), kWaitMs);
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v2", "v3", "v4"}));
    QVERIFY(fs::exists(w_->output(2)));
  }

  // The Menu key and Shift+F10 open the popup on the focused row, selecting it as the right
  // button does.
  void menu_key_and_shift_f10_open_the_popup_on_the_focused_row_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu") << int(Qt::Key_Menu) << 0;
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
  }
  void menu_key_and_shift_f10_open_the_popup_on_the_focused_row() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    w_->add_rows(4);
    w_->click(0);
    w_->list()->setCurrentRow(2, QItemSelectionModel::NoUpdate);  // focus moved with Ctrl+Down
    QVERIFY(!w_->form.popup1->isVisible());
    QTest::keyClick(w_->list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(w_->form.popup1->isVisible());
    QCOMPARE(w_->selected(), QList<int>{2});
    QCOMPARE(w_->list()->currentRow(), 2);
    w_->action("deletefile1")->trigger();
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v1", "v3"}));
  }

  void f10_alone_opens_no_popup() {
    w_->add_rows(2);
    w_->click(1);
    QTest::keyClick(w_->list(), Qt::Key_F10);
    QVERIFY(!w_->form.popup1->isVisible());
  }

  void delete_on_an_empty_selection_rewrites_the_list_unchanged() {
    w_->add_rows(2, true);
    w_->list()->setFocus();
    QVERIFY(w_->selected().isEmpty());
    QCOMPARE(w_->dllist(), std::string("(none)"));
    QTest::keyClick(w_->list(), Qt::Key_Delete, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), std::string("v0\r\nv1\r\n"), kWaitMs);
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v1"}));
    QVERIFY(fs::exists(w_->output(0)) && fs::exists(w_->output(1)));
  }

  // Rows 1 to 3 of six selected, row 3 focused, then the right button.
  void right_button_prepares_the_selection_data() {
    QTest::addColumn<int>("row");  // -1: below the last row
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("focused");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    QTest::newRow("inside the selection") << 2 << 0 << QList<int>{1, 2, 3} << 2;
    QTest::newRow("inside, with Ctrl") << 1 << ctrl << QList<int>{1, 2, 3} << 1;
    QTest::newRow("unselected row") << 5 << 0 << QList<int>{5} << 5;
    QTest::newRow("unselected row, with Ctrl") << 0 << ctrl << QList<int>{0} << 0;
    QTest::newRow("unselected row, with Shift") << 4 << shift << QList<int>{4} << 4;
    QTest::newRow("below the last row") << -1 << 0 << QList<int>{1, 2, 3} << 3;
  }
  void right_button_prepares_the_selection() {
    QFETCH(int, row);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, selected);
    QFETCH(int, focused);
    w_->add_rows(6);
    w_->click(1);
    w_->click(3, Qt::ShiftModifier);
    QCOMPARE(w_->selected(), (QList<int>{1, 2, 3}));

    QPoint at;
    if (row >= 0) {
      at = w_->row_point(row);
    } else {
      const QRect last = w_->list()->visualRect(w_->list()->row_index(5));
      at = QPoint(last.center().x(), last.bottom() + 10);
      QVERIFY(at.y() < w_->list()->viewport()->height());
    }
    w_->right_click(at, Qt::KeyboardModifiers(modifiers));

    QCOMPARE(w_->selected(), selected);
    QCOMPARE(w_->list()->currentRow(), focused);
    QVERIFY(w_->form.popup1->isVisible());
    QVERIFY(w_->shell.calls.empty());
  }

  void delete_item_from_the_menu_acts_on_the_kept_selection_of_three() {
    w_->add_rows(5, true);
    w_->click(1);
    w_->click(3, Qt::ShiftModifier);
    w_->right_click(w_->row_point(2));
    QVERIFY(w_->form.popup1->isVisible());
    w_->form.deletefile1->trigger();
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v4"}));
    QCOMPARE(w_->dllist(), std::string("v0\r\nv4\r\n"));
    for (int n = 0; n < 5; ++n) QVERIFY(fs::exists(w_->output(n)));
  }

  void delete_file_from_the_menu_after_right_clicking_an_unselected_row() {
    w_->add_rows(4, true);
    w_->click(0);
    w_->click(1, Qt::ShiftModifier);
    w_->right_click(w_->row_point(3));
    w_->form.deletefile2->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), std::string("v0\r\nv1\r\nv2\r\n"), kWaitMs);
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v1", "v2"}));
    QVERIFY(!fs::exists(w_->output(3)) && !fs::exists(w_->sidecar(3)));
    for (int n = 0; n < 3; ++n) QVERIFY(fs::exists(w_->output(n)) && fs::exists(w_->sidecar(n)));
  }

  // Ctrl+Del keeps its one key: the files go to the trash, where the desktop can restore them.
  void delete_file_moves_the_file_and_its_sidecar_to_the_trash() {
    testing::TempDir data;  // a trash of its own: earlier tests trashed files of the same names
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path()));
    const std::string trash = data.file("Trash");
    w_->add_rows(3, true);
    w_->click(1);
    QTest::keyClick(w_->list(), Qt::Key_Delete, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), std::string("v0\r\nv2\r\n"), kWaitMs);
    qputenv("XDG_DATA_HOME", data_home);
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v2"}));
    QVERIFY(!fs::exists(w_->output(1)) && !fs::exists(w_->sidecar(1)));
    QCOMPARE(testing::read_file(trash + "/files/t1.mp4"), std::string("video 1"));
    QCOMPARE(testing::read_file(trash + "/files/v1.info"), std::string("sidecar 1"));
    for (const std::string& name : {std::string("t1.mp4"), std::string("v1.info")}) {
      const std::string info = testing::read_file(trash + "/info/" + name + ".trashinfo");
      QVERIFY2(info.find("[Trash Info]") != std::string::npos, info.c_str());
      QVERIFY2(info.find("Path=" + w_->dir.file(name)) != std::string::npos, info.c_str());
    }
    QVERIFY(fs::exists(w_->output(0)) && fs::exists(w_->output(2)));
  }

  // With no trash to go to (the data folder can't be made: a file holds its parent's name), one
  // question for all the files, asked on the UI thread once the command has returned; No keeps
  // every file and its row, the rows left idle, Yes deletes them for good.
  void delete_file_without_a_trash_asks_once_data() {
    QTest::addColumn<bool>("delete_for_good");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
  }
  void delete_file_without_a_trash_asks_once() {
    QFETCH(bool, delete_for_good);
    testing::TempDir elsewhere;
    testing::write_file(elsewhere.file("not-a-folder"), "");
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(elsewhere.file("not-a-folder/data")));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(elsewhere.path()));  // where Qt 6.4 strays to
    w_->add_rows(4, true);
    for (int n : {1, 2}) w_->items[static_cast<std::size_t>(n)]->status = Status::receiving;
    w_->click(1);
    w_->click(2, Qt::ControlModifier);

    int questions = 0;
    bool asked_on_ui_thread = true;
    QTimer answer;
    answer.setInterval(0);
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      ++questions;
      asked_on_ui_thread = asked_on_ui_thread && box->thread() == qApp->thread();
      box->button(delete_for_good ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    answer.start();
    QTest::keyClick(w_->list(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(questions, 0);  // the key did not wait for the files, nor for the question
    const std::string saved = delete_for_good ? "v0\r\nv3\r\n" : "v0\r\nv1\r\nv2\r\nv3\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), saved, kWaitMs);
    answer.stop();
    QDir::setCurrent(cwd);
    qputenv("XDG_DATA_HOME", data_home);

    QCOMPARE(questions, 1);
    QVERIFY(asked_on_ui_thread);
    for (int n : {1, 2}) {
      QCOMPARE(fs::exists(w_->output(n)), !delete_for_good);
      QCOMPARE(fs::exists(w_->sidecar(n)), !delete_for_good);
      // Stopped for the command and kept: idle, as a pause leaves them.
      if (!delete_for_good) QCOMPARE(w_->items[static_cast<std::size_t>(n)]->status.load(), Status::idle);
    }
    QCOMPARE(w_->ids(), delete_for_good ? (std::vector<std::string>{"v0", "v3"})
                                        : (std::vector<std::string>{"v0", "v1", "v2", "v3"}));
    // Nothing was left where Qt put the files it had no trash for.
    QCOMPARE(fs::exists(elsewhere.file("files")), false);
    QCOMPARE(fs::exists(elsewhere.file("info")), false);
  }

  // The files go on a thread of the window's: while a disposal is at work, the UI thread goes on
  // running its events, and the row leaves the list only once its files went.
  void delete_file_leaves_the_disk_work_to_a_thread_of_its_own() {
    const auto disposal = std::make_shared<WatchedDisposal>();
    w_->form.file_disposal = disposal;
    w_->add_rows(3, true);
    w_->click(1);
    QTest::keyClick(w_->list(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w_->table().download_count(), 3);  // the key returned before the files went
    QTRY_COMPARE_WITH_TIMEOUT(w_->dllist(), std::string("v0\r\nv2\r\n"), kWaitMs);
    QCOMPARE(w_->ids(), (std::vector<std::string>{"v0", "v2"}));
    QVERIFY(!fs::exists(w_->output(1)) && !fs::exists(w_->sidecar(1)));
    QVERIFY(fs::exists(w_->output(0)) && fs::exists(w_->output(2)));
    const WatchedDisposal::Seen seen = disposal->seen();
    QCOMPARE(seen.calls, 2);  // the file and its sidecar
    QCOMPARE(seen.on_ui_thread, 0);
    QVERIFY2(seen.ui_ran_meanwhile, "the UI thread ran no event while the first file was at work");
  }

  void double_click_opens_the_file_of_the_row_clicked() {
    w_->add_rows(3);
    w_->items[2]->status = Status::receiving;  // a partial file is opened too
    w_->click(0);
    QTest::mouseDClick(w_->list()->viewport(), Qt::LeftButton, {}, w_->row_point(2));
    QCOMPARE(w_->list()->currentRow(), 2);
    QCOMPARE(w_->shell.calls, std::vector{call("open", w_->output(2))});
  }

  // Pause, start and restart as the menu offers them, one row of each kind selected, then the
  // selection of all of them.
  void row_commands_are_offered_where_they_apply() {
    struct Row {
      const char* name;
      Status status;
      bool run;     // a run owns it
      bool stream;  // false: a file found whole
      bool pause, start, restart;
    } rows[] = {
        {"queued", Status::queued, false, true, true, true, true},
        {"starting", Status::idle, true, true, true, false, true},
        {"paused", Status::idle, false, true, false, true, true},
        {"receiving", Status::receiving, true, true, true, false, true},
        {"complete", Status::complete, false, true, false, false, true},
        {"complete, no stream", Status::complete, false, false, false, false, false},
        {"incomplete", Status::incomplete, false, true, false, true, true},
        {"no source", Status::no_source, false, true, false, true, true},
        {"open failed", Status::open_failed, false, true, false, true, true},
        {"pausing", Status::pause_request, false, true, false, false, false},
    };
    for (int n = 0; n < int(std::size(rows)); ++n) {
      const Row& row = rows[n];
      if (row.stream) {
        QVERIFY(w_->add(n, row.status));
      } else {
        QVERIFY(w_->table().add_download("", w_->dir.path(), "whole", "mp4", "w", 10) == AddResult::added);
        w_->items.push_back(w_->table().at(n));
      }
      if (row.run) claim_run(*w_->items.back());  // the window's stop at the end lets go
    }
    w_->form.update_list();
    QCOMPARE(w_->list()->count(), int(std::size(rows)));
    const auto offered = [this] {
      return std::array{w_->form.pause1->isEnabled(), w_->form.start1->isEnabled(),
                        w_->form.restart1->isEnabled()};
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
      const Row& row = rows[i];
      w_->click(i);
      QCOMPARE(w_->selected(), QList<int>{i});
      QVERIFY2((offered() == std::array{row.pause, row.start, row.restart}), row.name);
    }
    // Rows 4 and 5, complete: nothing to pause or start; Ctrl+A: each is somewhere.
    w_->click(4);
    w_->click(5, Qt::ControlModifier);
    QVERIFY((offered() == std::array{false, false, true}));
    QTest::keyClick(w_->list(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY((offered() == std::array{true, true, true}));

    // A row that ends while it stays selected: the menu, opened, offers what applies now.
    w_->click(3);
    QVERIFY(w_->form.pause1->isEnabled());
    w_->items[3]->status = Status::complete;
    w_->right_click(w_->row_point(3));
    QVERIFY(!w_->form.pause1->isEnabled());
    QVERIFY(!w_->form.start1->isEnabled());
    w_->form.popup1->hide();
  }

  // Pause on a complete row changes nothing: the row, its mark and the footer stay complete.
  void pause_on_a_complete_row_changes_nothing() {
    const auto item = w_->add(0, Status::complete);
    item->total = 100;
    item->received = 100;
    w_->form.update_list();
    w_->click(0);
    w_->form.Timer1Timer();
    w_->form.Timer1->stop();
    QCOMPARE(w_->form.Label3->text(), QString("download complete"));
    w_->form.pause1Click();  // the handler itself, as a stale menu would reach it
    w_->form.Timer1Timer();
    w_->form.Timer1->stop();
    QCOMPARE(item->status.load(), Status::complete);
    QCOMPARE(w_->form.Label3->text(), QString("download complete"));
    QVERIFY(w_->list()->row_index(0).data(Qt::AccessibleTextRole).toString().contains("complete"));
  }

  // No handler runs under the offscreen platform: opening tells so beside Download.
  void open_file_with_no_handler_says_so_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("note");
    QTest::newRow("menu") << "openfile1" << "No program opens this file.";
    QTest::newRow("double click") << "" << "No program opens this file.";
    QTest::newRow("on the site") << "Openonyoutube1" << "No program opens web addresses.";
  }
  void open_file_with_no_handler_says_so() {
    QFETCH(QString, how);
    QFETCH(QString, note);
    w_ = std::make_unique<Window>(true);
    QVERIFY(QTest::qWaitForWindowExposed(&w_->form));
    w_->add(0, Status::complete, true);
    w_->form.update_list();
    w_->click(0);
    QVERIFY(!w_->form.Label7->isVisible());
    if (how.isEmpty())
      QTest::mouseDClick(w_->list()->viewport(), Qt::LeftButton, {}, w_->row_point(0));
    else
      w_->action(how.toLatin1().constData())->trigger();
    QCOMPARE(w_->form.Label7->text(), note);
    QVERIFY(w_->form.Label7->isVisible());
  }

  void pause_start_and_restart_from_the_menu_with_real_workers() {
    demo::DemoSite site;
    QVERIFY(site.start());
    const auto serve = [&site](bool slow) {
      demo::StreamOptions options;
      options.seed = 7;
      options.etag = "\"s7\"";  // a resume then starts at the file's end
      if (slow) options.drip_bytes_per_second = 40000;  // a read is in progress most of the time
      site.add_stream("/s/0", kStreamSize, options);
    };
    const std::string stream = demo::stream_bytes(7, 0, kStreamSize);
    const auto requests = [&site] { return site.requests_for("/s/0"); };
    serve(true);
    auto item = w_->add(0, Status::queued, false, site.base_url() + "/s/0");
    QVERIFY(item);
    // The table, the window's list of items and this copy; a worker holds one more, and so does
    // the session's news of it until the step its end posts has told it.
    const auto no_worker = [&item] { return QTest::qWaitFor([&] { return item.use_count() == 3; }, kWaitMs); };
    w_->form.update_list();
    w_->right_click(w_->row_point(0));
    w_->form.popup1->hide();

    w_->form.start1->trigger();
    QVERIFY(testing::eventually([&] { return item->received.load() > 0; }));
    QCOMPARE(item->status.load(), Status::receiving);

    // Pause: idle at once, the run ends, the partial file and its sidecar stay.
    w_->form.pause1->trigger();
    QCOMPARE(item->status.load(), Status::idle);
    QVERIFY(no_worker());
    QCOMPARE(item->status.load(), Status::idle);
    const auto held = static_cast<int64_t>(fs::file_size(w_->output(0)));
    QVERIFY(held > 0);
    QVERIFY(testing::read_file(w_->output(0)) == stream.substr(0, static_cast<std::size_t>(held)));
    QVERIFY(fs::exists(w_->sidecar(0)));

    // Start resumes from the partial file.
    std::size_t asked = requests().size();
    w_->form.start1->trigger();
    QVERIFY(testing::eventually([&] { return item->status.load() == Status::receiving; }));
    QVERIFY(requests().size() > asked);
    QCOMPARE(requests().back().header("Range"),
             "bytes=" + std::to_string(held) + "-");

    // Restart of the receiving item: its worker deletes both files and leaves it idle.
    asked = requests().size();
    w_->form.restart1->trigger();
    QVERIFY(no_worker());
    QCOMPARE(item->status.load(), Status::idle);
    QVERIFY(!fs::exists(w_->output(0)));
    QVERIFY(!fs::exists(w_->sidecar(0)));
    QCOMPARE(requests().size(), asked);  // no new run

    // A second restart downloads afresh from the first byte.
    serve(false);
    asked = requests().size();
    w_->form.restart1->trigger();
    QVERIFY(testing::eventually([&] { return item->status.load() == Status::complete_new; }));
    QVERIFY(no_worker());
    QVERIFY(requests().size() > asked);
    for (std::size_t i = asked; i < requests().size(); ++i)
      QCOMPARE(requests()[i].header("Range"), std::string());
    QVERIFY(testing::read_file(w_->output(0)) == stream);
    QVERIFY(w_->shell.calls.empty());

    // The site goes before the window: no worker may be left to reach it.
    item.reset();
    w_.reset();
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::CommandWindowTest)
#include "command_window_test.moc"

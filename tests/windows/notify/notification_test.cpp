// A word when downloads end, against a private session bus (a dbus-daemon of the test's own)
// and a recording notification service on it: real downloads from the local site end while the
// main window is inactive or active, one by one or together, with notices on or off, with no
// bus or no service; the notice's actions do what the popup menu's commands do.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QtTest>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "demo_site/video_pages.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"
#include "qt/desktop_notifier.h"
#include "resolve/resolver.h"
#include "support/temp_dir.h"

namespace zephyra {

// Stands in for the desktop's notification server: records every Notify and can say that the
// user picked an action.
class RecordingNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    uint id;
    QString app_name;
    QString summary;
    QString body;
    QStringList actions;  // key, caption, key, caption...
    QVariantMap hints;
  };
  QList<Call> calls;

 public slots:
  uint Notify(const QString& app_name, uint, const QString&, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
    const uint id = ++last_id_;
    calls.append({id, app_name, summary, body, actions, hints});
    return id;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
  void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

 signals:
  void ActionInvoked(uint id, const QString& action_key);
  void NotificationClosed(uint id, uint reason);

 private:
  uint last_id_ = 0;
};

namespace {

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

const QString kService = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

class NotificationTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  demo::DemoSite site_;
  const std::vector<demo::DemoVideo> catalog_ = demo::default_catalog();
  RecordingShell shell_;
  std::deque<std::unique_ptr<ProgramStart>> starts_;
  QProcess bus_daemon_;
  QString bus_address_;
  RecordingNotifications service_;
  QWidget other_window_;  // what the user works in while downloads end

  std::string host() const { return "127.0.0.1:" + std::to_string(site_.port()); }
  QDBusConnection window_bus() { return QDBusConnection::connectToBus(bus_address_, "window"); }
  QDBusConnection service_bus() { return QDBusConnection::connectToBus(bus_address_, "service"); }

  // A window on the private bus, its first tick run, saving into a folder of its own.
  ProgramStart& start_program() {
    for (auto& earlier : starts_) {
      earlier->form1->Timer1->stop();
      earlier->form1->Timer2->stop();
      earlier->form1->close();
    }
    // Each start begins with an empty list: nothing of an earlier test is restored.
    [] { QVERIFY(RegistryKey::open(registry_test::kSettingsKey)->write_string("dllist", "")); }();
    starts_.push_back(std::make_unique<ProgramStart>(host(), shell_));
    ProgramStart& program = *starts_.back();
    program.form1->notifier->use_bus(window_bus());
    [&] { QTRY_VERIFY_WITH_TIMEOUT(program.form1->Timer2->isActive(), 5000); }();
    // After the first tick's load, and stored at once: a later load keeps it. A folder of its
    // own, so no file of an earlier test is found whole.
    const std::string folder = home_.file("videos" + std::to_string(starts_.size()));
    program.form1->Edit2->setText(QString::fromStdString(folder));
    save_to_changed(program.state->settings, folder);
    program.state->settings.flush();
    service_.calls.clear();
    return program;
  }
  void work_elsewhere() {
    other_window_.show();
    other_window_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other_window_));
  }
  void work_in(TForm1& form) {
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
  }
  std::string watch(std::size_t video) const {
    return "http://" + host() + "/watch?v=" + catalog_.at(video).id;
  }
  // Sends the addresses as Shift+Download does (the history remembers the videos of earlier
  // tests), waits until each is an item of the table, and runs the scheduler tick now rather
  // than in up to two seconds.
  static void queue(ProgramStart& program, const std::vector<std::string>& addresses) {
    const int before = program.state->table.download_count();
    program.form1->send_addresses(addresses, true);
    QTRY_COMPARE_WITH_TIMEOUT(program.state->table.download_count(),
                              before + static_cast<int>(addresses.size()), 20000);
    program.form1->Timer2Timer();
  }
  // Returns once the display tick has looked at the table as it is now.
  static void next_tick(ProgramStart& program) {
    QSignalSpy tick(program.form1->Timer1, &QTimer::timeout);
    QVERIFY(tick.wait(5000));
  }
  static bool ended(const ProgramStart& program, int row) {
    const auto item = program.state->table.at(row);
    return item && has_ended(item->status.load());
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::add_video_site(site_, catalog_);
    // A stream the server refuses once its size was probed: a download that fails.
    const demo::DemoVideo& refused = catalog_.at(5);
    for (std::size_t i = 0; i < refused.streams.size(); ++i) {
      demo::StreamOptions options;
      options.seed = refused.streams[i].seed;
      options.status = 404;
      options.whole_answers_first = 1;
      options.faulty_answers = 1000;
      site_.add_stream(demo::stream_path(refused, i), refused.streams[i].size, options);
    }
    QVERIFY(site_.start());

    bus_daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY2(bus_daemon_.waitForStarted(10000), "dbus-daemon (package dbus) is needed");
    QTRY_VERIFY_WITH_TIMEOUT(bus_daemon_.canReadLine(), 10000);
    bus_address_ = QString::fromUtf8(bus_daemon_.readLine()).trimmed();
    QDBusConnection service = service_bus();
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service_,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(service.registerService(kService));
    other_window_.setWindowTitle(QStringLiteral("another program"));
    other_window_.resize(200, 100);
  }
  void cleanupTestCase() {
    // No resolution thread may still use a state the test object takes with it.
    for (auto& program : starts_) QTRY_VERIFY_WITH_TIMEOUT(program->form1->Label7->isHidden(), 20000);
    for (auto& program : starts_) {
      program->form1->Timer1->stop();
      program->form1->Timer2->stop();
    }
    QDBusConnection::disconnectFromBus("window");
    QDBusConnection::disconnectFromBus("service");
    bus_daemon_.terminate();
    bus_daemon_.waitForFinished(5000);
  }

  void a_completion_while_inactive_is_told_with_the_name() {
    ProgramStart& program = start_program();
    work_elsewhere();
    queue(program, {watch(1)});
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, 30000);
    const auto item = program.state->table.at(0);
    QVERIFY(has_ended(item->status.load()));
    const RecordingNotifications::Call& call = service_.calls.front();
    QCOMPARE(call.app_name, QStringLiteral("Zephyra"));
    QCOMPARE(call.summary, QStringLiteral("Download complete"));
    QCOMPARE(call.body, QString::fromStdString(item->name));
    QCOMPARE(call.actions, (QStringList{"open", "Open", "show", "Show in folder"}));
    QCOMPARE(call.hints.value("desktop-entry").toString(), QStringLiteral("org.talvik.Zephyra"));
  }

  void a_failure_is_told_with_its_reason() {
    ProgramStart& program = start_program();
    work_elsewhere();
    queue(program, {watch(5)});
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, 30000);
    const auto item = program.state->table.at(0);
    QCOMPARE(item->status.load(), Status::open_failed);
    const RecordingNotifications::Call& call = service_.calls.front();
    QCOMPARE(call.summary, QStringLiteral("Download failed"));
    QVERIFY(!item->reason().empty());
    QCOMPARE(call.body, QString::fromStdString(item->name + "\n" + item->reason()));
    QCOMPARE(call.actions, (QStringList{"show", "Show in folder"}));
  }

  void an_end_while_the_window_is_active_is_not_told() {
    ProgramStart& program = start_program();
    work_in(*program.form1);
    queue(program, {watch(1)});
    QTRY_VERIFY_WITH_TIMEOUT(ended(program, 0), 30000);
    next_tick(program);  // the window learns of the end while active
    // The next one ends while the user is elsewhere: it alone is told.
    work_elsewhere();
    queue(program, {watch(2)});
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, 30000);
    QCOMPARE(service_.calls.front().body, QString::fromStdString(program.state->table.at(1)->name));
  }

  void several_endings_together_make_one_notice() {
    ProgramStart& program = start_program();
    work_elsewhere();
    // Queued while the scheduler waits, then started by one tick, so they end together.
    program.form1->Timer2->stop();
    queue(program, {watch(1), watch(2), watch(3), watch(5)});
    QTRY_VERIFY_WITH_TIMEOUT(ended(program, 0) && ended(program, 1) && ended(program, 2) && ended(program, 3),
                             30000);
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, 10000);
    const RecordingNotifications::Call& call = service_.calls.front();
    QCOMPARE(call.summary, QStringLiteral("4 downloads ended: 3 complete, 1 failed"));
    for (int row = 0; row < 4; ++row)
      QVERIFY(call.body.contains(QString::fromStdString(program.state->table.at(row)->name)));
    QCOMPARE(call.actions, (QStringList{"show", "Show in folder"}));
  }

  void notify_off_sends_nothing() {
    ProgramStart& program = start_program();
    work_elsewhere();
    // The stored value, as a user would set it, read by a load.
    QVERIFY(RegistryKey::open(registry_test::kSettingsKey)->write_integer("notify", 0));
    program.state->settings.load();
    QVERIFY(!program.state->settings.flag(Setting::notify));
    queue(program, {watch(1)});
    QTRY_VERIFY_WITH_TIMEOUT(ended(program, 0), 30000);
    next_tick(program);
    QCOMPARE(program.form1->notifier->asked(), 0);
    // Turned on again, the next end is told, and only that one.
    QVERIFY(registry_test::delete_value(*RegistryKey::open(registry_test::kSettingsKey), "notify"));
    program.state->settings.load();  // on by default
    queue(program, {watch(2)});
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, 30000);
    QCOMPARE(service_.calls.front().body, QString::fromStdString(program.state->table.at(1)->name));
  }

  void no_bus_and_no_service_mean_no_notice_and_no_error() {
    ProgramStart& program = start_program();
    work_elsewhere();
    // No session bus at all.
    program.form1->notifier->use_bus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/zephyra-bus"), "none"));
    queue(program, {watch(1)});
    QTRY_COMPARE_WITH_TIMEOUT(program.form1->notifier->asked(), 1, 30000);
    QCOMPARE(program.form1->notifier->pending(), 0);

    // A bus, but no notification service on it: the call fails quietly.
    program.form1->notifier->use_bus(window_bus());
    QDBusConnection service = service_bus();
    QVERIFY(service.unregisterService(kService));
    queue(program, {watch(2)});
    QTRY_COMPARE_WITH_TIMEOUT(program.form1->notifier->asked(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(program.form1->notifier->pending(), 0, 10000);  // answered: no one
    QVERIFY(service.registerService(kService));
    QVERIFY(service_.calls.isEmpty());
    // The window goes on as ever.
    queue(program, {watch(3)});
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, 30000);
  }

  void the_notice_actions_do_what_the_menu_does_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("menu_entry");
    QTest::newRow("Open") << "open" << "openfile1";
    QTest::newRow("Show in folder") << "show" << "showfile1";
  }
  void the_notice_actions_do_what_the_menu_does() {
    QFETCH(QString, action);
    QFETCH(QString, menu_entry);
    ProgramStart& program = start_program();
    // The first row ends while the user works in the window; the second is told.
    work_in(*program.form1);
    queue(program, {watch(2)});
    QTRY_VERIFY_WITH_TIMEOUT(ended(program, 0), 30000);
    next_tick(program);
    work_elsewhere();
    queue(program, {watch(1)});
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, 30000);
    const RecordingNotifications::Call call = service_.calls.front();
    QCOMPARE(call.body, QString::fromStdString(program.state->table.at(1)->name));
    // The menu's command on that row, as the user would run it.
    program.form1->downloadlist->setCurrentRow(1);
    shell_.calls.clear();
    program.form1->findChild<QAction*>(menu_entry)->trigger();
    const std::vector<RecordingShell::Call> by_menu = shell_.calls;
    QCOMPARE(by_menu.size(), std::size_t{1});
    // The focus elsewhere: the notice acts on its own item, not on the focused row.
    program.form1->downloadlist->setCurrentRow(0);
    shell_.calls.clear();
    emit service_.ActionInvoked(call.id, action);
    QTRY_COMPARE_WITH_TIMEOUT(shell_.calls.size(), std::size_t{1}, 10000);
    QVERIFY(shell_.calls == by_menu);
    // Another program's notification, and an action never offered, do nothing; after the
    // notice closed, its actions are gone.
    emit service_.ActionInvoked(call.id + 1000, action);
    emit service_.ActionInvoked(call.id, QStringLiteral("delete"));
    emit service_.NotificationClosed(call.id, 2);
    emit service_.ActionInvoked(call.id, action);
    QTest::qWait(300);
    QCOMPARE(shell_.calls.size(), std::size_t{1});
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::NotificationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "notification_test.moc"

// Closing the main window while downloads run, as the person closes it (the window manager's
// WM_DELETE_WINDOW): the question, keeping on in the tray through a private session bus whose
// StatusNotifierWatcher is the test's own recording one, the tray's tool tip and its Activate,
// the remembered choice, and a desktop without a tray. Real workers against the demo site.
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "Unit1/Unit1.h"
#include "demo_site/demo_site.h"
#include "platform/store/registry.h"
#include "platform/store/registry_support.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra {

// Stands in for the desktop's tray: records each item that registers; says a host is there.
class RecordingWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)
  Q_PROPERTY(int ProtocolVersion READ protocol_version)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

 public:
  bool host_registered() const { return true; }
  int protocol_version() const { return 0; }
  QStringList items() const {
    QMutexLocker lock(&mutex_);
    return items_;
  }

 public slots:
  // On the watcher's own thread: the window's thread may wait on it.
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    QMutexLocker lock(&mutex_);
    // Qt's icon names its own service; a path alone would mean the sender's.
    items_ << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  mutable QMutex mutex_;
  QStringList items_;  // mutex_
};

namespace {

constexpr int kWaitMs = 20000;  // bounded waits for threads and the bus, never a measure
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

// Sends the window what a window manager sends when the person closes it.
void close_as_the_person_does(QWidget& window) {
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(xcb_connect(nullptr, nullptr), xcb_disconnect);
  QVERIFY(x && !xcb_connection_has_error(x.get()));
  const auto atom = [&x](const char* name) {
    const auto cookie = xcb_intern_atom(x.get(), 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x.get(), cookie, nullptr), std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window.winId());
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // Checked: the round trip has the server deliver it before the connection goes.
  const xcb_void_cookie_t sent =
      xcb_send_event_checked(x.get(), 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(x.get(), sent), std::free);
  QVERIFY(!error);
}

// The question's buttons as it showed them, and the answer given.
struct Asked {
  bool shown = false;
  QStringList buttons;  // object names
  QString default_button;
};

}  // namespace

class TrayWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  testing::TempDir videos_;
  demo::DemoSite site_;
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form_;
  QThread watcher_thread_;
  RecordingWatcher* watcher_ = new RecordingWatcher;  // goes with its thread's end
  QDBusConnection bus_{QStringLiteral("none")};

  std::vector<QPointer<QTimer>> polls_;  // each test's answers, gone with its end

  // Answers the next close question with the button named `answer`, ticking "remember" when
  // asked; what it showed is recorded. `asked` must outlive the test.
  void answer_next_question(Asked& asked, const QString& answer, bool remember) {
    auto* poll = new QTimer(this);
    polls_.emplace_back(poll);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [poll, &asked, answer, remember] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->objectName() != QLatin1String("closequestion")) return;
      poll->stop();
      poll->deleteLater();
      asked.shown = true;
      for (QAbstractButton* button : box->buttons()) asked.buttons << button->objectName();
      asked.buttons.sort();
      if (box->defaultButton()) asked.default_button = box->defaultButton()->objectName();
      if (remember) box->checkBox()->setChecked(true);
      if (auto* button = box->findChild<QPushButton*>(answer)) button->click();
    });
    poll->start();
  }
  void start_a_download() {
    QVERIFY(state_->table.add_download(site_.base_url() + "/slow", videos_.path(), "slow", "mp4", "slow", 0) ==
            AddResult::added);
    form_->Timer2Timer();
    const auto item = state_->table.at(0);
    QVERIFY(testing::eventually([&] { return item->received.load() > 0; }));
  }
  std::optional<int32_t> stored_closeaction() {
    state_->settings.flush();
    auto key = RegistryKey::open(registry_test::kSettingsKey);
    return key ? key->read_integer("closeaction") : std::nullopt;
  }
  // A call on the bus that the window's thread answers: the test's thread goes on with its
  // events while it waits.
  QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                    const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"), interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = bus_.asyncCall(message);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs)) return {};
    return pending.reply();
  }
  // The ToolTip property's title: (icon name, pixmaps, title, text).
  QString tool_tip_title(const QString& service) {
    const QDBusMessage reply = call(service, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kItem, QStringLiteral("ToolTip")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QDBusArgument tip = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
      int width = 0, height = 0;
      QByteArray pixels;
      tip.beginStructure();
      tip >> width >> height >> pixels;
      tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title;
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::StreamOptions slow;
    slow.drip_bytes_per_second = 20000;  // receiving for the whole test
    site_.add_stream("/slow", 4000000, slow);
    QVERIFY(site_.start());
    // The watcher is on the bus before the window first asks for a tray: Qt looks once.
    bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
    QVERIFY2(bus_.isConnected(), "a session bus (dbus-run-session) is needed");
    QVERIFY(bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher_,
                                QDBusConnection::ExportAllContents));
    QVERIFY(bus_.registerService(kWatcher));
    watcher_->moveToThread(&watcher_thread_);
    connect(&watcher_thread_, &QThread::finished, watcher_, &QObject::deleteLater);
    watcher_thread_.start();
  }
  void cleanupTestCase() {
    bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    watcher_thread_.quit();
    watcher_thread_.wait();
    bus_ = QDBusConnection(QStringLiteral("none"));
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
  }
  void init() {
    state_ = std::make_unique<AppState>(VideoSite{"site.test", "site.test"}, "http://vendor.invalid", shell_);
    form_ = std::make_unique<TForm1>(*state_);
    form_->Timer1->stop();  // the test steps the session itself
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    for (const QPointer<QTimer>& poll : polls_) delete poll.data();
    polls_.clear();
    state_->session.stop_runs();
    form_.reset();
    state_.reset();
    // Each test begins with the question: nothing remembered.
    RegistryKey::open(registry_test::kSettingsKey)->write_integer("closeaction", 0);
  }

  void with_nothing_running_the_window_closes_at_once() {
    QSignalSpy closed(form_.get(), &QObject::destroyed);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(form_->isHidden(), kWaitMs);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!form_->tray().in_tray());
  }

  void keeping_on_shows_the_icon_whose_tip_tells_the_progress_and_whose_click_opens_the_window() {
    start_a_download();
    Asked asked;
    answer_next_question(asked, QStringLiteral("keep"), false);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(asked.shown, kWaitMs);
    QCOMPARE(asked.buttons, (QStringList{"cancel", "keep", "stop"}));
    QCOMPARE(asked.default_button, QStringLiteral("keep"));
    QTRY_VERIFY_WITH_TIMEOUT(form_->isHidden(), kWaitMs);
    QVERIFY(form_->tray().in_tray());
    // Downloading goes on.
    const auto item = state_->table.at(0);
    QCOMPARE(item->status.load(), Status::receiving);

    QTRY_VERIFY_WITH_TIMEOUT(!watcher_->items().isEmpty(), kWaitMs);
    const QString service = watcher_->items().last();
    // How many download and how far: the stream announced its size.
    QTRY_VERIFY_WITH_TIMEOUT(tool_tip_title(service).contains(QStringLiteral("1 downloading, ")), kWaitMs);
    QVERIFY(tool_tip_title(service).endsWith(QStringLiteral(" %")));

    // The click on the icon (Activate) brings the window back and the icon goes.
    const QDBusMessage activated = call(service, kItem, QStringLiteral("Activate"), {0, 0});
    QCOMPARE(activated.type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY_WITH_TIMEOUT(form_->isVisible(), kWaitMs);
    QVERIFY(!form_->tray().in_tray());
    QCOMPARE(stored_closeaction(), std::optional<int32_t>(0));  // nothing remembered
  }

  void a_remembered_choice_is_not_asked_again() {
    start_a_download();
    Asked asked;
    answer_next_question(asked, QStringLiteral("keep"), true);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(form_->tray().in_tray(), kWaitMs);
    QVERIFY(asked.shown);
    QCOMPARE(stored_closeaction(), std::optional<int32_t>(2));
    form_->tray().reopen();
    QTRY_VERIFY_WITH_TIMEOUT(!form_->tray().in_tray(), kWaitMs);

    // Kept in the tray without a word.
    Asked again;
    answer_next_question(again, QStringLiteral("cancel"), false);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(form_->tray().in_tray(), kWaitMs);
    QVERIFY(form_->isHidden());
    QTest::qWait(100);  // a question would be open by now
    QVERIFY(!again.shown);
    form_->tray().reopen();

    // Stop, remembered: the window closes without a word, the transfer stopped at the end.
    state_->settings.set(Setting::closeaction, 1);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(form_->isHidden(), kWaitMs);
    QVERIFY(!form_->tray().in_tray());
    QVERIFY(!again.shown);
  }

  void cancel_leaves_the_window_open() {
    start_a_download();
    Asked asked;
    answer_next_question(asked, QStringLiteral("cancel"), true);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(asked.shown, kWaitMs);
    QTest::qWait(50);
    QVERIFY(form_->isVisible());
    QVERIFY(!form_->tray().in_tray());
    QCOMPARE(stored_closeaction(), std::optional<int32_t>(0));  // a cancel is never remembered
  }

  // Last: the watcher leaves the bus for good.
  void without_a_tray_the_question_offers_stop_or_cancel() {
    QVERIFY(bus_.unregisterService(kWatcher));
    start_a_download();
    Asked asked;
    answer_next_question(asked, QStringLiteral("stop"), false);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(asked.shown, kWaitMs);
    QCOMPARE(asked.buttons, (QStringList{"cancel", "stop"}));
    QCOMPARE(asked.default_button, QStringLiteral("cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(form_->isHidden(), kWaitMs);
    QVERIFY(!form_->tray().in_tray());

    // Keeping on remembered from a desktop that had a tray: asked, without keeping on.
    form_->show();
    state_->settings.set(Setting::closeaction, 2);
    Asked again;
    answer_next_question(again, QStringLiteral("cancel"), false);
    close_as_the_person_does(*form_);
    QTRY_VERIFY_WITH_TIMEOUT(again.shown, kWaitMs);
    QCOMPARE(again.buttons, (QStringList{"cancel", "stop"}));
    QVERIFY(form_->isVisible());
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::TrayWindowTest)
#include "tray_window_test.moc"

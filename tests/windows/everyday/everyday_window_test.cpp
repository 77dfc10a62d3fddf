// The main window for every day, on the offscreen platform with real workers against the demo
// site: pause all, start all and retry failed from the menu and the keys, the speed limit's
// entry and switch, the clipboard's watch and the audio-only switch.
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit2/Unit2.h"
#include "demo_site/demo_site.h"
#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "platform/store/registry.h"
#include "platform/store/registry_support.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra {
namespace {

constexpr int kWaitMs = 20000;  // bounded waits for threads and the store, never a measure

std::optional<int32_t> stored(const char* name) {
  auto key = RegistryKey::open(registry_test::kSettingsKey);
  return key ? key->read_integer(name) : std::nullopt;
}

}  // namespace

class EverydayWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  testing::TempDir videos_;
  demo::DemoSite site_;
  const std::vector<demo::DemoVideo> catalog_ = demo::default_catalog();
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form_;

  std::string host() const { return "127.0.0.1:" + std::to_string(site_.port()); }
  std::string watch(std::size_t video) const { return "http://" + host() + "/watch?v=" + catalog_.at(video).id; }
  std::shared_ptr<Tinetfile> add(const std::string& route, const std::string& name) {
    if (state_->table.add_download(site_.base_url() + route, videos_.path(), name, "mp4", name, 0) != AddResult::added)
      return nullptr;
    return state_->table.at(state_->table.download_count() - 1);
  }
  std::vector<Status> statuses() const {
    std::vector<Status> out;
    for (const auto& item : state_->table.snapshot()) out.push_back(item->status.load());
    return out;
  }
  QAction* entry(const char* name) const { return form_->popup1->findChild<QAction*>(QString::fromLatin1(name)); }
  void menu_opens() {
    // The menu's own signal, as a right click sends it: the entries take their state.
    emit form_->popup1->aboutToShow();
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    demo::add_video_site(site_, catalog_);
    demo::StreamOptions slow;
    slow.drip_bytes_per_second = 20000;  // each stays receiving for the test's length
    for (const char* route : {"/s/0", "/s/1", "/s/2"}) site_.add_stream(route, 400000, slow);
    demo::StreamOptions refused;
    refused.status = 404;
    site_.add_stream("/refused", 1000, refused);
    QVERIFY(site_.start());
  }
  void init() {
    state_ = std::make_unique<AppState>(VideoSite{host(), host()}, "http://vendor.invalid", shell_);
    form_ = std::make_unique<TForm1>(*state_);
    // The test steps the session itself: no tick starts what it queues behind its back.
    form_->Timer1->stop();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    state_->settings.set(Setting::retries, 0);
  }
  void cleanup() {
    form_->Timer2->stop();
    state_->session.stop_runs();
    form_.reset();
    state_.reset();
  }

  void pause_all_start_all_and_retry_failed_from_the_keys_and_the_menu() {
    state_->settings.set(Setting::maxdls, 1);
    for (int n = 0; n < 3; ++n) QVERIFY(add("/s/" + std::to_string(n), "s" + std::to_string(n)));
    form_->Timer2Timer();
    QVERIFY(testing::eventually([&] { return state_->table.at(0)->status.load() == Status::receiving; }));
    QCOMPARE(statuses(), (std::vector<Status>{Status::receiving, Status::queued, Status::queued}));
    menu_opens();
    QVERIFY(entry("pauseall1")->isEnabled());
    QVERIFY(!entry("startall1")->isEnabled());  // nothing paused
    QVERIFY(!entry("retryfailed1")->isEnabled());  // nothing failed

    // Ctrl+P anywhere in the window: the entry has the focus, not the list.
    QTest::keyClick(form_.get(), Qt::Key_P, Qt::ControlModifier);
    for (const auto& item : state_->table.snapshot()) QVERIFY(is_paused(*item));
    menu_opens();
    QVERIFY(!entry("pauseall1")->isEnabled());
    QVERIFY(entry("startall1")->isEnabled());

    // Ctrl+R: all queued again, and the step starts as many as the limit lets.
    QTest::keyClick(form_.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(testing::eventually([&] {
      const auto now = statuses();
      return std::count(now.begin(), now.end(), Status::receiving) == 1;
    }));
    const auto now = statuses();
    QCOMPARE(std::count(now.begin(), now.end(), Status::queued), 2);

    // A refusal, final without retries: retry failed queues it again and the step runs it.
    state_->settings.set(Setting::maxdls, 5);
    QVERIFY(add("/refused", "refused"));
    form_->Timer2Timer();
    const auto refused = state_->table.at(3);
    QVERIFY(testing::eventually([&] { return refused->status.load() == Status::open_failed; }));
    form_->Timer2Timer();
    menu_opens();
    QVERIFY(entry("retryfailed1")->isEnabled());
    const std::size_t asked = site_.requests_for("/refused").size();
    QTest::keyClick(form_.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(testing::eventually([&] { return site_.requests_for("/refused").size() > asked; }));
    QVERIFY(testing::eventually([&] { return refused->status.load() == Status::open_failed; }));

    // From the menu as from the keys.
    entry("pauseall1")->trigger();
    for (const auto& item : state_->table.snapshot())
      QVERIFY(is_paused(*item) || item->status.load() == Status::open_failed);
  }

  void the_speed_limit_is_set_in_the_dialog_and_switched_in_the_menu() {
    TForm2 form2(state_->settings);
    form_->attach_dialogs(&form2, nullptr);
    QAction* speed = form_->speedlimit1();
    menu_opens();
    QVERIFY(!speed->isEnabled());  // no number yet
    QVERIFY(!speed->isChecked());

    form2.show();
    form2.Edit3->setText(QStringLiteral("200"));
    form2.BitBtn1Click();
    QTRY_VERIFY_WITH_TIMEOUT(form2.isHidden(), kWaitMs);
    state_->settings.flush();
    QCOMPARE(stored("speedlimit"), std::optional<int32_t>(200));
    QCOMPARE(state_->session.receive_limit(), 0);  // not yet switched on
    menu_opens();
    QVERIFY(speed->isEnabled());
    QCOMPARE(speed->text(), QStringLiteral("li&mit speed to 200 KB/s"));

    speed->trigger();
    QVERIFY(speed->isChecked());
    QCOMPARE(state_->session.receive_limit(), 200 * 1024);
    state_->settings.flush();
    QCOMPARE(stored("speedlimiton"), std::optional<int32_t>(1));

    // A new number holds at once while it is on.
    form2.show();
    form2.Edit3->setText(QStringLiteral("300"));
    form2.BitBtn1Click();
    QCOMPARE(state_->session.receive_limit(), 300 * 1024);
    QTRY_VERIFY_WITH_TIMEOUT(form2.isHidden(), kWaitMs);

    // Beyond a GiB a second: refused, named, nothing stored.
    form2.show();
    form2.Edit3->setText(QStringLiteral("2000000"));
    form2.BitBtn1Click();
    QVERIFY(form2.isVisible());
    QVERIFY(form2.Label3->isVisible());
    QVERIFY(form2.Label3->text().contains(QStringLiteral("Speed limit")));
    QCOMPARE(state_->session.receive_limit(), 300 * 1024);
    form2.BitBtn2Click();

    speed->trigger();
    QVERIFY(!speed->isChecked());
    QCOMPARE(state_->session.receive_limit(), 0);
    state_->settings.flush();
    QCOMPARE(stored("speedlimiton"), std::optional<int32_t>(0));
    form_->attach_dialogs(nullptr, nullptr);
  }

  // The settings dialog has no room for it: the menu's switch keeps only the audio, stored at once.
  void audio_only_is_switched_in_the_menu() {
    QAction* audio = form_->audioonly1();
    menu_opens();
    QVERIFY(audio->isEnabled());
    QVERIFY(!audio->isChecked());
    QVERIFY(!state_->settings.audio_only());
    audio->trigger();
    QVERIFY(audio->isChecked());
    QVERIFY(state_->settings.audio_only());
    state_->settings.flush();
    QCOMPARE(stored("audioonly"), std::optional<int32_t>(1));
    // A change from elsewhere (a load, the CLI's store) ticks it as it stands.
    state_->settings.set(Setting::audioonly, 0);
    QVERIFY(!audio->isChecked());
    audio->trigger();
    audio->trigger();
    state_->settings.flush();
    QCOMPARE(stored("audioonly"), std::optional<int32_t>(0));
  }

  void the_clipboard_is_watched_only_when_asked_and_each_address_offered_once() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ClipboardWatch& watch_ = form_->clipboard_watch();
    const QString first = QString::fromStdString(watch(0));
    // Off, as it starts: the copy is not even looked at.
    QVERIFY(!watch_.watching());
    clipboard->setText(first);
    QCoreApplication::processEvents();
    QVERIFY(watch_.note->isHidden());
    QVERIFY(watch_.offered().empty());

    form_->watchclipboard1()->trigger();
    QVERIFY(watch_.watching());
    state_->settings.flush();
    QCOMPARE(stored("watchclipboard"), std::optional<int32_t>(1));
    // Copied before the watch began: no news; copied again, now it is.
    QVERIFY(watch_.note->isHidden());
    clipboard->setText(QStringLiteral("  ") + first + QStringLiteral("\n"));
    QTRY_VERIFY_WITH_TIMEOUT(watch_.button->isVisible(), kWaitMs);
    QCOMPARE(watch_.offered(), watch(0));
    QCOMPARE(watch_.note->toolTip(), first);
    QCOMPARE(state_->table.download_count(), 0);  // never queued without a click

    QTest::mouseClick(watch_.button, Qt::LeftButton);
    QVERIFY(watch_.button->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(state_->table.download_count(), 1, kWaitMs);
    QCOMPARE(state_->table.at(0)->id, catalog_.at(0).id);

    // Not twice, not plain words, not another site.
    const auto copy_and_look = [&](const QString& text) {
      clipboard->setText(text);
      QCoreApplication::processEvents();
      return watch_.button->isVisible();
    };
    QVERIFY(!copy_and_look(first));
    QVERIFY(!copy_and_look(QStringLiteral("a grocery list")));
    QVERIFY(!copy_and_look(QStringLiteral("http://elsewhere.test/watch?v=abc")));
    QVERIFY(copy_and_look(QString::fromStdString(watch(1))));

    // Off again: the offer goes and nothing more is read.
    form_->watchclipboard1()->trigger();
    QVERIFY(!watch_.watching());
    QVERIFY(watch_.button->isHidden());
    QVERIFY(!copy_and_look(QString::fromStdString(watch(2))));
    QCOMPARE(state_->table.download_count(), 1);
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::EverydayWindowTest)
#include "everyday_window_test.moc"

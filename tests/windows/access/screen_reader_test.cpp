// The main window as a screen reader hears it through Qt's bridge to the desktop's accessibility
// bus: the note beside Download reads out what it shows and tells each change, and the list's
// popup menu is listed among the program's windows while it is open, its commands by name, one
// picked through the interface running as a click would.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "platform/store/registry_support.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

// The accessibility events Qt sends while one is alive, in place of the bridge.
class HeardEvents {
 public:
  HeardEvents() {
    heard().clear();
    QAccessible::installUpdateHandler(&hear);
  }
  ~HeardEvents() { QAccessible::installUpdateHandler(nullptr); }
  HeardEvents(const HeardEvents&) = delete;
  HeardEvents& operator=(const HeardEvents&) = delete;

  int count(QObject* object, QAccessible::Event type) const {
    int found = 0;
    for (const auto& [source, kind] : heard())
      if (source == object && kind == type) ++found;
    return found;
  }
  void clear() { heard().clear(); }

 private:
  static std::vector<std::pair<QObject*, QAccessible::Event>>& heard() {
    static std::vector<std::pair<QObject*, QAccessible::Event>> events;
    return events;
  }
  static void hear(QAccessibleEvent* event) { heard().emplace_back(event->object(), event->type()); }
};

// The popup menus the application's interface lists among its children.
std::vector<QAccessibleInterface*> listed_popup_menus() {
  std::vector<QAccessibleInterface*> menus;
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
  for (int i = 0; app != nullptr && i < app->childCount(); ++i)
    if (QAccessibleInterface* child = app->child(i); child && child->role() == QAccessible::PopupMenu)
      menus.push_back(child);
  return menus;
}

}  // namespace

class ScreenReaderTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form1_;

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    // The bridge turns on once it finds the accessibility bus, as with a screen reader running.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
  }
  void init() {
    state_ = std::make_unique<AppState>(VideoSite{"127.0.0.1:9", "127.0.0.1:9"}, "http://vendor.invalid",
                                        shell_);
    form1_ = std::make_unique<TForm1>(*state_);
    form1_->Timer1->stop();  // no start-up work: no version check, no restore
    form1_->show();
    form1_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form1_.get()));
  }
  void cleanup() {
    form1_.reset();
    state_.reset();
  }

  // "resolving..." and a failure's reason are read out with the note's name, and each change
  // is told.
  void the_status_note_is_heard() {
    TForm1& form1 = *form1_;
    QAccessibleInterface* note = QAccessible::queryAccessibleInterface(form1.Label7);
    QVERIFY(note != nullptr);
    const struct Step {
      const char* name;
      std::function<void()> act;
      QString heard;
    } steps[] = {
        {"resolving", [&] { ++state_->resolving; form1.show_resolution_note(); }, "resolving..."},
        {"a failure's reason",
         [&] {
           --state_->resolving;
           form1.show_resolution_failure("http://s/watch?v=a", "the video is private");
         },
         "the video is private"},
        {"the next reason",
         [&] { form1.show_resolution_failure("http://s/watch?v=b", "no such video"); }, "no such video"},
    };
    HeardEvents events;
    for (const Step& step : steps) {
      events.clear();
      step.act();
      QVERIFY2(form1.Label7->isVisible(), step.name);
      QCOMPARE(note->text(QAccessible::Name), QString("Download status"));
      QCOMPARE(note->text(QAccessible::Description), step.heard);
      QVERIFY2(events.count(form1.Label7, QAccessible::DescriptionChanged) == 1, step.name);
    }
  }

  // Shift+F10 on a row: the menu is listed while it is open, with its commands; "open on youtube"
  // pressed through the interface opens the video's page and closes the menu.
  void the_popup_menu_is_heard() {
    TForm1& form1 = *form1_;
    QCOMPARE(state_->table.add_download("http://s/a", home_.path(), "First", "mp4", "vid_a", 100),
             AddResult::added);
    form1.update_list();
    form1.downloadlist->setFocus();
    form1.downloadlist->setCurrentRow(0);
    QVERIFY(listed_popup_menus().empty());
    QTest::keyClick(form1.downloadlist, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(form1.popup1->isVisible());
    const auto menus = listed_popup_menus();
    QCOMPARE(int(menus.size()), 1);
    QAccessibleInterface* menu = menus.front();
    QCOMPARE(menu->object(), static_cast<QObject*>(form1.popup1));
    QStringList names;
    QAccessibleInterface* open_on_site = nullptr;
    for (int i = 0; i < menu->childCount(); ++i) {
      QAccessibleInterface* item = menu->child(i);
      if (item->role() != QAccessible::MenuItem) continue;
      names << item->text(QAccessible::Name);
      if (names.back() == "open on youtube (shift+enter)") open_on_site = item;
    }
    for (const char* command : {"open file (enter)", "delete item (del)", "restart", "history..."})
      QVERIFY2(names.contains(command), qPrintable(names.join(" | ")));
    QVERIFY2(open_on_site != nullptr && open_on_site->actionInterface() != nullptr,
             qPrintable(names.join(" | ")));

    shell_.calls.clear();
    open_on_site->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(shell_.calls.size(), std::size_t(1));
    QCOMPARE(shell_.calls.front().verb, std::string("open"));
    QVERIFY2(shell_.calls.front().target.find("vid_a") != std::string::npos,
             shell_.calls.front().target.c_str());
    QTRY_VERIFY(!form1.popup1->isVisible());
    QVERIFY(listed_popup_menus().empty());
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::ScreenReaderTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "screen_reader_test.moc"

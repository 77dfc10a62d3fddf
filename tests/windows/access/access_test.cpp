// The three windows as the keyboard and a screen reader meet them, offscreen: the roles and names
// of the accessibility tree, the rows read out with their figures, where the focus starts, the
// links pressed from the keyboard, a focus mark on the blue panel, and the dialogs' Escape and
// Enter.
#include <QAccessible>
#include <QApplication>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

// The program's three windows over one state, the main window shown and active.
struct Windows {
  explicit Windows(Shell& shell)
      : state(std::make_unique<AppState>(VideoSite{"127.0.0.1:9", "127.0.0.1:9"},
                                         "http://vendor.invalid", shell)),
        form1(*state),
        form2(state->settings),
        form3([this](std::vector<std::string> ids) { picked.push_back(std::move(ids)); }) {
    form1.Timer1->stop();  // no start-up work: no version check, no restore
    form1.attach_dialogs(&form2, &form3);
  }
  std::unique_ptr<AppState> state;
  TForm1 form1;
  TForm2 form2;
  TForm3 form3;
  std::vector<std::vector<std::string>> picked;
};

QString describe(QAccessibleInterface* iface) {
  QObject* object = iface->object();
  const QString name = object ? object->objectName() : QString();
  return QStringLiteral("%1 (role %2)").arg(name.isEmpty() ? QStringLiteral("<unnamed>") : name)
      .arg(int(iface->role()));
}

// Every focusable node under `iface` without a name, described.
void nameless_focusables(QAccessibleInterface* iface, QStringList& found, int depth = 0) {
  if (iface == nullptr || depth > 16) return;
  if (iface->state().focusable && iface->text(QAccessible::Name).trimmed().isEmpty())
    found << describe(iface);
  for (int i = 0; i < iface->childCount(); ++i) nameless_focusables(iface->child(i), found, depth + 1);
}

bool is_white(const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }

}  // namespace

class AccessTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  RecordingShell shell_;

  QWidget* window(Windows& w, const QString& name) {
    if (name == "Form2") return &w.form2;
    if (name == "Form3") return &w.form3;
    return &w.form1;
  }
  static void show_active(QWidget* window) {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
  }
  // Tabs from the focused control until `target` has the focus; false when the chain never
  // reaches it.
  static bool tab_to(QWidget* target) {
    for (int i = 0; i < 32 && QApplication::focusWidget() != target; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    QAccessible::setActive(true);
  }

  void windows_are_frames_and_dialogs_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("role");
    QTest::newRow("main window") << "Form1" << int(QAccessible::Window);
    QTest::newRow("settings") << "Form2" << int(QAccessible::Dialog);
    QTest::newRow("pick") << "Form3" << int(QAccessible::Dialog);
  }
  void windows_are_frames_and_dialogs() {
    QFETCH(QString, form);
    QFETCH(int, role);
    Windows w(shell_);
    QWidget* shown = window(w, form);
    shown->show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(iface != nullptr);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), shown->windowTitle());
  }

  // Every control that takes the focus says what it is. The hidden update offer and a filled
  // list and check list are part of the walk.
  void every_focusable_control_has_a_name_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("main window") << "Form1";
    QTest::newRow("settings") << "Form2";
    QTest::newRow("pick") << "Form3";
  }
  void every_focusable_control_has_a_name() {
    QFETCH(QString, form);
    Windows w(shell_);
    QCOMPARE(w.state->table.add_download("http://s/a", home_.path(), "First", "mp4", "a", 100),
             AddResult::added);
    w.form1.update_list();
    w.form1.Label5->setText("Update to new version 9.9.9.9");
    w.form1.Label5->show();
    w.form3.show_candidates(CandidateList{{"a", "b"}, {"First video", "Second video"}});
    QWidget* shown = window(w, form);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QStringList nameless;
    nameless_focusables(QAccessible::queryAccessibleInterface(shown), nameless);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));
  }

  // The names come from the captions beside the controls.
  void controls_are_named_by_their_captions_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("address") << "Form1" << "Edit1" << "URL to Youtube video or keyword:";
    QTest::newRow("save folder") << "Form1" << "Edit2" << "Save to:";
    QTest::newRow("progress bar") << "Form1" << "pbar1" << "progress";
    QTest::newRow("active limit") << "Form2" << "Edit1" << "Maximum number of active downloads";
    QTest::newRow("page limit") << "Form2" << "Edit2" << "Maximum number of downloads from page";
    QTest::newRow("pick list") << "Form3" << "clb1" << "Download list";
  }
  void controls_are_named_by_their_captions() {
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(QString, name);
    Windows w(shell_);
    auto* widget = window(w, form)->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->text(QAccessible::Name), name);
  }

  // A row reads as its status, percentage and megabytes, as they are now; a failed one tells why.
  void rows_read_out_status_percentage_and_size_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");
    const qint64 mib = 1048576;
    QTest::newRow("queued") << int(Status::queued) << qint64(0) << "Clip.mp4, queued, 0%, 0 Mb." << "";
    QTest::newRow("receiving") << int(Status::receiving) << mib << "Clip.mp4, receiving, 50%, 1 Mb."
                               << "receiving";
    QTest::newRow("complete") << int(Status::complete) << 2 * mib
                              << "Clip.mp4, complete, 100%, 2 Mb." << "";
    QTest::newRow("cut off") << int(Status::incomplete) << mib + mib / 2
                             << "Clip.mp4, incomplete, 75%, 1.5 Mb." << "connection reset";
  }
  void rows_read_out_status_percentage_and_size() {
    QFETCH(int, status);
    QFETCH(qint64, received);
    QFETCH(QString, text);
    QFETCH(QString, description);
    Windows w(shell_);
    QCOMPARE(w.state->table.add_download("http://s/c", home_.path(), "Clip", "mp4", "c", 2097152),
             AddResult::added);
    w.form1.update_list();
    const auto item = w.state->table.at(0);
    item->total = 2097152;
    item->received = received;
    item->status = static_cast<Status>(status);
    if (!description.isEmpty() && item->status.load() == Status::incomplete)
      item->set_failure({.kind = FailureKind::transport, .detail = description.toStdString()});

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.form1.downloadlist);
    QVERIFY(list != nullptr);
    QVERIFY(list->childCount() >= 1);
    QAccessibleInterface* row = nullptr;
    for (int i = 0; i < list->childCount() && row == nullptr; ++i)
      if (list->child(i)->role() == QAccessible::ListItem) row = list->child(i);
    QVERIFY(row != nullptr);
    QCOMPARE(row->text(QAccessible::Name), text);
    QCOMPARE(row->text(QAccessible::Description), description);
  }

  void focus_starts_in_the_address_entry() {
    Windows w(shell_);
    show_active(&w.form1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form1.Edit1));
    // Typing lands in the entry.
    w.form1.Edit1->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "kiwi");
    QCOMPARE(w.form1.Edit1->text(), QString("kiwi"));
  }

  // The vendor's link and the update offer are reached by Tab and pressed by Enter or Space.
  void links_are_pressed_from_the_keyboard_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("key");
    QTest::newRow("Zephyra, Return") << "Label4" << int(Qt::Key_Return);
    QTest::newRow("Zephyra, Space") << "Label4" << int(Qt::Key_Space);
    QTest::newRow("offer, Enter") << "Label5" << int(Qt::Key_Enter);
    QTest::newRow("offer, Space") << "Label5" << int(Qt::Key_Space);
  }
  void links_are_pressed_from_the_keyboard() {
    QFETCH(QString, link);
    QFETCH(int, key);
    Windows w(shell_);
    int updates = 0;
    w.form1.self_update = [&updates] { ++updates; };
    w.form1.Label5->setText("Update to new version 9.9.9.9");
    w.form1.Label5->show();
    show_active(&w.form1);
    shell_.calls.clear();
    auto* label = w.form1.findChild<QWidget*>(link);
    QVERIFY(tab_to(label));
    QTest::keyClick(label, Qt::Key(key));
    if (link == "Label4") {
      QCOMPARE(shell_.calls, (std::vector<RecordingShell::Call>{{"open", "http://vendor.invalid"}}));
      QCOMPARE(updates, 0);
    } else {
      QCOMPARE(updates, 1);
      QVERIFY(shell_.calls.empty());
    }
  }

  // Each control of the blue panel shows a white frame just outside it while it has the focus,
  // and only then.
  void the_focus_shows_on_the_blue_panel_data() {
    QTest::addColumn<QString>("control");
    for (const char* name : {"Edit1", "Edit2", "Label5", "BitBtn1", "downloadlist", "BitBtn3", "Label4"})
      QTest::newRow(name) << name;
  }
  void the_focus_shows_on_the_blue_panel() {
    QFETCH(QString, control);
    Windows w(shell_);
    w.form1.Label5->setText("Update to new version 9.9.9.9");
    w.form1.Label5->show();
    show_active(&w.form1);
    auto* widget = w.form1.Panel1->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    const QPoint corner = widget->geometry().topLeft() - QPoint(1, 1);

    // Away from the control: the panel's own colour there.
    QVERIFY(tab_to(control == "Edit1" ? w.form1.Edit2 : w.form1.Edit1));
    QVERIFY(!is_white(w.form1.Panel1->grab().toImage().pixelColor(corner)));
    QVERIFY(tab_to(widget));
    QVERIFY2(is_white(w.form1.Panel1->grab().toImage().pixelColor(corner)),
             qPrintable(w.form1.Panel1->grab().toImage().pixelColor(corner).name()));
  }

  // The settings dialog: Escape cancels, Enter is OK. Escape runs first: nothing is stored yet.
  void settings_dialog_keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("stored_limit");
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << 5;
    QTest::newRow("Enter is OK") << int(Qt::Key_Return) << 7;
  }
  void settings_dialog_keys() {
    QFETCH(int, key);
    QFETCH(int, stored_limit);
    Windows w(shell_);
    show_active(&w.form1);
    w.form1.BitBtn3->click();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form2));
    w.form2.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form2));
    QVERIFY(!w.form2.isModal());
    w.form2.Edit1->setFocus();
    w.form2.Edit1->selectAll();
    QTest::keyClicks(w.form2.Edit1, "7");
    QTest::keyClick(w.form2.Edit1, Qt::Key(key));
    QTRY_VERIFY_WITH_TIMEOUT(!w.form2.isVisible(), 10000);
    w.state->settings.flush();
    QCOMPARE(w.state->settings.number(Setting::maxdls), stored_limit);
    const auto stored = RegistryKey::open(kSettingsKey)->read_integer("maxdls");
    if (key == Qt::Key_Escape)
      QVERIFY(!stored);
    else
      QCOMPARE(stored, std::optional<int32_t>(7));
  }

  // The pick dialog: Enter downloads the ticked lines, Escape sends nothing.
  void pick_dialog_keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("collections");
    QTest::newRow("Enter downloads") << int(Qt::Key_Return) << 1;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << 0;
  }
  void pick_dialog_keys() {
    QFETCH(int, key);
    QFETCH(int, collections);
    Windows w(shell_);
    w.form3.show_candidates(CandidateList{{"a", "b"}, {"First video", "Second video"}});
    w.form3.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form3));
    w.form3.clb1->setFocus();
    QTest::keyClick(w.form3.clb1, Qt::Key(key));
    QVERIFY(!w.form3.isVisible());
    QCOMPARE(int(w.picked.size()), collections);
    if (collections == 1) QCOMPARE(w.picked.front(), (std::vector<std::string>{"a", "b"}));
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::AccessTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "access_test.moc"

// The layout facts other code and users rely on: names, captions, places, fonts, colours, tab order.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "dialog_tests.h"

using namespace zephyra;
using namespace zephyra::dialog_test;

namespace {

QString caption(const QWidget* widget) {
  // The window test comes first, since a window's caption is its title whatever its class. Types
  // not listed give a null string, which compares equal to the "" in the table.
  if (widget->isWindow()) return widget->windowTitle();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  return {};
}

QRect place(const QWidget* widget) {
  // For a window, pos() includes the frame while geometry() leaves it out, so the position is
  // taken from pos() and the size from size(). For a child, geometry() is relative to its parent,
  // so BitBtn3 at (8, 0) is measured inside its own container.
  return widget->isWindow() ? QRect(widget->pos(), widget->size()) : widget->geometry();
}

// Both dialogs, shown so that layouts have placed their children.
struct BothForms {
  SettingsRig settings;
  PickRig pick;
  QWidget* form(const QString& name) {
    // The cast gives both branches one type. Any name but "Form2" yields the pick dialog, and the
    // pointer is good only as long as this struct lives.
    return name == "Form2" ? static_cast<QWidget*>(&settings.form) : &pick.form;
  }
};

}  // namespace

void DialogTests::layoutFacts_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<int>("pixels");
  QTest::addColumn<bool>("bold");
  QTest::addColumn<int>("colour");  // palette role of the background, -1 when not filled
  // Plain ints, because a value streamed into a row must have exactly the type of its column, and
  // the enum would not match int.
  const int none = -1, highlight = QPalette::Highlight, shadow = QPalette::Shadow;
  // Fills the first two columns and returns the row, so each call below streams the other five in
  // column order: caption, place, pixels, bold, colour.
  auto row = [](const char* form, const char* name) -> QTestData& {
    return QTest::addRow("%s %s", form, name) << QString(form) << QString(name);
  };
  row("Form2", "Form2") << "Settings" << QRect(213, 145, 465, 225) << 11 << false << highlight;
  row("Form2", "RadioGroup1") << "Quality to save" << QRect(16, 16, 185, 121) << 13 << false << highlight;
  row("Form2", "BitBtn1") << "OK" << QRect(32, 184, 160, 33) << 13 << true << none;
  row("Form2", "CheckBox1") << "Make info file for each file" << QRect(224, 24, 161, 17) << 11 << false << none;
  row("Form2", "CheckBox3") << "Rename files to original title" << QRect(224, 72, 169, 17) << 11 << false << none;
  row("Form2", "Edit1") << "5" << QRect(432, 120, 25, 21) << 11 << false << none;
  row("Form2", "Edit2") << "10" << QRect(432, 144, 25, 21) << 11 << false << none;
  row("Form2", "BitBtn2") << "Cancel" << QRect(272, 184, 160, 33) << 13 << true << none;
  row("Form3", "Form3") << "Download list" << QRect(303, 124, 337, 560) << 11 << false << shadow;
  row("Form3", "clb1") << "" << QRect(0, 0, 337, 496) << 11 << false << none;
  row("Form3", "Panel1") << "" << QRect(0, 496, 337, 64) << 11 << false << highlight;
  row("Form3", "BitBtn3") << "select all" << QRect(8, 0, 65, 17) << 11 << false << none;
  row("Form3", "BitBtn4") << "unselect all" << QRect(88, 0, 65, 17) << 11 << false << none;
  row("Form3", "BitBtn1") << "Download" << QRect(8, 24, 145, 33) << 13 << true << none;
  row("Form3", "BitBtn2") << "Cancel" << QRect(176, 24, 145, 33) << 13 << true << none;
}

void DialogTests::layoutFacts() {
  QFETCH(QString, form);
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QRect, place);
  QFETCH(int, pixels);
  QFETCH(bool, bold);
  QFETCH(int, colour);
  BothForms forms;
  QWidget* window = forms.form(form);
  window->show();
  // Checked only once exposed, when the layouts have run and the window has its position.
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QWidget* widget = find_widget(window, name);
  QVERIFY(widget != nullptr);

  // The fetched locals hide the helpers of the same name, hence the leading ::.
  QCOMPARE(::caption(widget), caption);
  QCOMPARE(::place(widget), place);
  // pixelSize() is -1 for a font sized in points, so this also requires the size to be set in
  // pixels.
  QCOMPARE(widget->font().pixelSize(), pixels);
  QCOMPARE(widget->font().bold(), bold);
  // Compared with the application's palette rather than a fixed colour, so the check holds under
  // any theme: Form2's background has to equal the current Highlight colour. A row with -1 checks
  // nothing here.
  if (colour >= 0) {
    QVERIFY(widget->autoFillBackground());
    QCOMPARE(widget->palette().color(QPalette::Window),
             QApplication::palette().color(static_cast<QPalette::ColorRole>(colour)));
  }
}

void DialogTests::tabOrder_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("order");
  QTest::addRow("settings") << "Form2"
                            << QStringList{"RadioGroup1", "BitBtn1", "CheckBox1", "CheckBox2",
                                           "CheckBox3", "CheckBox4", "Edit1", "Edit2", "BitBtn2",
                                           "Edit3"};  // the speed limit, after the written ones
  QTest::addRow("pick") << "Form3" << QStringList{"clb1", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"};
}

void DialogTests::tabOrder() {
  QFETCH(QString, form);
  QFETCH(QStringList, order);
  BothForms forms;
  QWidget* window = forms.form(form);
  // Tab stops as the focus chain orders them; a radio item counts as its group.
  QStringList stops;
  // The focus chain is a ring, so the walk ends on coming back to the window, which is not itself
  // counted.
  for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
    if (!(w->focusPolicy() & Qt::TabFocus)) continue;
    // A stop without a name takes its parent's, which is how the radio items come to read
    // "RadioGroup1".
    const QString name = w->objectName().isEmpty() ? w->parentWidget()->objectName() : w->objectName();
    // Only neighbours with the same name merge: radio items in a row give one entry, but a group
    // entered again after another widget would be listed twice and fail the comparison.
    if (stops.isEmpty() || stops.last() != name) stops.append(name);
  }
  // The whole list is compared, so an extra tab stop fails just as a missing or misplaced one
  // does.
  QCOMPARE(stops, order);
}

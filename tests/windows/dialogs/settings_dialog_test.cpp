// The settings dialog's OK and Cancel over the registry: what is written, what the reload shows,
// and when the dialog stays open.
#include <QtTest>

#include "dialog_tests.h"
#include "manager/settings_store.h"

using namespace zephyra;
using namespace zephyra::dialog_test;

using Numbers = QList<int>;  // the seven dialog values, in kDialogValues order

namespace {

// The start-up load, then the "settings" button's show.
bool open_dialog(SettingsRig& rig) {
  if (!load_settings(rig.settings).complete) return false;
  rig.form.show();
  return QTest::qWaitForWindowExposed(&rig.form);
}

Numbers stored_numbers() {
  Numbers numbers;
  for (const char* name : kDialogValues) numbers.append(stored_number(name).value_or(-999));
  return numbers;
}

// What the dialog's controls show, as the seven numbers they would be written as.
Numbers shown_numbers(SettingsRig& rig) {
  return {rig.form.radio_items->checkedId(),
          rig.form.CheckBox1->isChecked(),
          rig.form.CheckBox2->isChecked(),
          rig.form.CheckBox3->isChecked(),
          rig.form.CheckBox4->isChecked(),
          rig.form.Edit1->text().toInt(),
          rig.form.Edit2->text().toInt()};
}

}  // namespace

void DialogTests::okWithUnchangedControlsRewritesTheSameValues_data() {
  QTest::addColumn<Numbers>("seeded");  // empty: nothing stored
  QTest::addColumn<Numbers>("expected");
  QTest::addRow("first start, defaults") << Numbers{} << Numbers{0, 0, 0, 1, 1, 5, 10};
  QTest::addRow("stored values") << Numbers{1, 1, 0, 0, 1, 7, 3} << Numbers{1, 1, 0, 0, 1, 7, 3};
  QTest::addRow("the limits' extremes") << Numbers{2, 0, 1, 1, 0, 99, 1} << Numbers{2, 0, 1, 1, 0, 99, 1};
}

void DialogTests::okWithUnchangedControlsRewritesTheSameValues() {
  QFETCH(Numbers, seeded);
  QFETCH(Numbers, expected);
  for (int i = 0; i < seeded.size(); ++i) QVERIFY(store_number(kDialogValues[i], seeded[i]));
  SettingsRig rig;
  QVERIFY(open_dialog(rig));
  QCOMPARE(shown_numbers(rig), expected);

  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  rig.settle();

  QVERIFY(!rig.form.isVisible());
  QCOMPARE(stored_numbers(), expected);
  QCOMPARE(shown_numbers(rig), expected);
  // The dialog never writes the folder: only "Save to:" does.
  QVERIFY(!stored("dirtosave"));
}

void DialogTests::okStoresChangesAndShowsPlainDecimalLimits_data() {
  QTest::addColumn<int>("quality");
  QTest::addColumn<QString>("typed1");
  QTest::addColumn<QString>("typed2");
  QTest::addColumn<QString>("entered1");  // what the entry keeps of the typing
  QTest::addColumn<QString>("entered2");
  QTest::addColumn<int>("stored1");
  QTest::addColumn<int>("stored2");
  QTest::addRow("plain numbers") << 2 << "12" << "10" << "12" << "10" << 12 << 10;
  QTest::addRow("letters never reach the entries") << 1 << "3abc" << "x9" << "3" << "9" << 3 << 9;
  QTest::addRow("a sign or a blank neither") << 0 << "-7" << " 40" << "7" << "40" << 7 << 40;
  QTest::addRow("leading zeros") << 2 << "007" << "042" << "007" << "042" << 7 << 42;
}

void DialogTests::okStoresChangesAndShowsPlainDecimalLimits() {
  QFETCH(int, quality);
  QFETCH(QString, typed1);
  QFETCH(QString, typed2);
  QFETCH(QString, entered1);
  QFETCH(QString, entered2);
  QFETCH(int, stored1);
  QFETCH(int, stored2);
  SettingsRig rig;
  QVERIFY(open_dialog(rig));

  click_indicator(rig.form.radio_items->button(quality));
  click_indicator(rig.form.CheckBox1);  // clear -> set
  click_indicator(rig.form.CheckBox3);  // set -> clear
  retype(rig.form.Edit1, typed1);
  retype(rig.form.Edit2, typed2);
  QCOMPARE(rig.form.Edit1->text(), entered1);
  QCOMPARE(rig.form.Edit2->text(), entered2);
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  rig.settle();

  QVERIFY(!rig.form.isVisible());
  QVERIFY(rig.form.Label3->isHidden());
  QCOMPARE(stored_numbers(), (Numbers{quality, 1, 0, 0, 1, stored1, stored2}));
  QCOMPARE(rig.form.Edit1->text(), QString::number(stored1));
  QCOMPARE(rig.form.Edit2->text(), QString::number(stored2));
  QCOMPARE(rig.settings.qualitytosave(), quality);
  QCOMPARE(rig.settings.number(Setting::maxdls), stored1);
  QCOMPARE(rig.settings.number(Setting::maxdls1page), stored2);
  QCOMPARE(rig.form.radio_items->checkedId(), quality);
}

void DialogTests::storedQualityShowsTheNearestItem_data() {
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("shown");  // radio item, -1 for none
  QTest::addRow("medium") << 1 << 1;
  QTest::addRow("above the items") << 7 << 2;
  QTest::addRow("below the items") << -4 << -1;
}

void DialogTests::storedQualityShowsTheNearestItem() {
  QFETCH(int, stored);
  QFETCH(int, shown);
  SettingsRig rig;
  QVERIFY(open_dialog(rig));
  QCOMPARE(rig.form.radio_items->checkedId(), 0);  // "large" from the first start's default

  QVERIFY(store_number("qualitytosave", stored));
  QVERIFY(load_settings(rig.settings).complete);
  QCOMPARE(rig.settings.qualitytosave(), stored);
  QCOMPARE(rig.form.radio_items->checkedId(), shown);
  int checked = 0;
  for (QAbstractButton* item : rig.form.radio_items->buttons()) checked += item->isChecked();
  QCOMPARE(checked, shown < 0 ? 0 : 1);

  // OK writes what the radio group shows.
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  rig.settle();
  QCOMPARE(stored_number("qualitytosave"), std::optional<int32_t>(shown));
}

void DialogTests::okKeepsTheDialogOpenWhenTheReloadStops_data() {
  QTest::addColumn<QString>("limit1");
  QTest::addColumn<bool>("dirtosaveAsNumber");  // else maxdls1page as text
  QTest::addColumn<int>("storedMaxdls");        // -999: not stored
  QTest::addColumn<int>("loadedMaxdls");
  // OK rewrites every dialog value with its type, so only the folder can stop the reload.
  QTest::addRow("dirtosave stored as a number") << "12" << true << 12 << 12;
}

void DialogTests::okKeepsTheDialogOpenWhenTheReloadStops() {
  QFETCH(QString, limit1);
  QFETCH(bool, dirtosaveAsNumber);
  QFETCH(int, storedMaxdls);
  QFETCH(int, loadedMaxdls);
  SettingsRig rig;
  QVERIFY(open_dialog(rig));
  QVERIFY(dirtosaveAsNumber ? store_number("dirtosave", 3) : store_text("maxdls1page", "ten"));

  QVERIFY(retype(rig.form.Edit1, limit1));
  click_indicator(rig.form.CheckBox2);
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  rig.settle();

  QVERIFY(rig.form.isVisible());
  QCOMPARE(stored_number("execafterdl"), std::optional<int32_t>(1));
  QCOMPARE(stored_number("maxdls").value_or(-999), storedMaxdls);
  // What was read before the unreadable value is applied; the entries are not refreshed.
  QCOMPARE(rig.settings.number(Setting::maxdls), loadedMaxdls);
  QCOMPARE(rig.form.Edit1->text(), limit1);
  QVERIFY(rig.form.CheckBox2->isChecked());
}

void DialogTests::limitOutOfRangeKeepsTheDialogOpenAndNamesTheField_data() {
  QTest::addColumn<QString>("limit1");
  QTest::addColumn<QString>("limit2");
  QTest::addColumn<int>("named");  // the entry named and focused
  // Typed, or shown as an older store holds it (the entries refuse such a number as typing).
  QTest::addColumn<bool>("typed");
  QTest::addRow("no active download") << "0" << "6" << 1 << true;
  QTest::addRow("the first empty") << "" << "6" << 1 << true;
  QTest::addRow("above the first's range") << "100" << "6" << 1 << false;
  QTest::addRow("below it, as stored before") << "-2" << "6" << 1 << false;
  QTest::addRow("none from a page") << "3" << "0" << 2 << true;
  QTest::addRow("the second empty") << "3" << "" << 2 << true;
  QTest::addRow("above the second's range") << "3" << "1000" << 2 << false;
  QTest::addRow("both: the first is named") << "0" << "0" << 1 << true;
}

void DialogTests::limitOutOfRangeKeepsTheDialogOpenAndNamesTheField() {
  QFETCH(QString, limit1);
  QFETCH(QString, limit2);
  QFETCH(int, named);
  QFETCH(bool, typed);
  QVERIFY(store_number("maxdls", 9));
  QVERIFY(store_number("maxdls1page", 4));
  SettingsRig rig;
  QVERIFY(open_dialog(rig));
  QCOMPARE(rig.form.Edit1->text(), QStringLiteral("9"));

  click_indicator(rig.form.CheckBox1);
  if (typed) {
    QVERIFY(retype(rig.form.Edit1, limit1));
    QVERIFY(retype(rig.form.Edit2, limit2));
  } else {
    rig.form.Edit1->setText(limit1);
    rig.form.Edit2->setText(limit2);
  }
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  rig.settle();

  // Nothing is written and nothing taken: the dialog waits for a number it can keep.
  QVERIFY(rig.form.isVisible());
  QVERIFY(rig.form.Label3->isVisible());
  const QLabel* caption = named == 1 ? rig.form.Label1 : rig.form.Label2;
  QVERIFY2(rig.form.Label3->text().startsWith(caption->text()), qPrintable(rig.form.Label3->text()));
  QCOMPARE(QApplication::focusWidget(), named == 1 ? rig.form.Edit1 : rig.form.Edit2);
  QVERIFY(!stored("infoforeachfile"));
  QCOMPARE(stored_number("maxdls"), std::optional<int32_t>(9));
  QCOMPARE(stored_number("maxdls1page"), std::optional<int32_t>(4));
  QCOMPARE(rig.settings.number(Setting::maxdls), 9);

  // Mended, OK stores and closes, and the note goes.
  QVERIFY(retype(rig.form.Edit1, QStringLiteral("2")));
  QVERIFY(retype(rig.form.Edit2, QStringLiteral("20")));
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  rig.settle();
  QVERIFY(!rig.form.isVisible());
  QVERIFY(rig.form.Label3->isHidden());
  QCOMPARE(stored_number("maxdls"), std::optional<int32_t>(2));
  QCOMPARE(stored_number("maxdls1page"), std::optional<int32_t>(20));
}

void DialogTests::cancelWritesNothingAndKeepsTheControls() {
  SettingsRig rig;
  QVERIFY(open_dialog(rig));

  click_indicator(rig.form.CheckBox2);
  click_indicator(rig.form.radio_items->button(2));
  QVERIFY(retype(rig.form.Edit1, QStringLiteral("9")));
  QTest::mouseClick(rig.form.BitBtn2, Qt::LeftButton);

  QVERIFY(!rig.form.isVisible());
  for (const char* name : kDialogValues) QVERIFY2(!stored(name), name);
  // The box is the home of execafterdl: the change holds although nothing was written.
  QVERIFY(rig.form.CheckBox2->isChecked());
  QVERIFY(rig.settings.flag(Setting::execafterdl));
  QCOMPARE(rig.form.Edit1->text(), QStringLiteral("9"));

  // Shown again without a reload, a later OK writes the kept changes.
  rig.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&rig.form));
  QVERIFY(rig.form.CheckBox2->isChecked());
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  rig.settle();
  QCOMPARE(stored_numbers(), (Numbers{2, 0, 1, 1, 1, 9, 10}));
}

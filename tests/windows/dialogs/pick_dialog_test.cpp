// The pick dialog: lines from the candidates, ticks, and what Download hands to the pick thread.
#include <QtTest>

#include "dialog_tests.h"

using namespace zephyra;
using namespace zephyra::dialog_test;

using Ids = std::vector<std::string>;

namespace {

CandidateList five_candidates() {
  return {{"aaa111", "Bb-22", "c_33", "dd44", "ee55"},
          {"First video", "Caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve", "Tom   Jerry",
           "two\nlines", "\xE6\x97\xA5\xE6\x9C\xAC"}};
}

QStringList line_texts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts.append(list->item(i)->text());
  return texts;
}

QList<bool> ticks(const QListWidget* list) {
  QList<bool> states;
  for (int i = 0; i < list->count(); ++i)
    states.append(list->item(i)->checkState() == Qt::Checked);
  return states;
}

bool shown_and_exposed(TForm3& form) {
  return form.isVisible() && QTest::qWaitForWindowExposed(&form);
}

}  // namespace

void DialogTests::downloadSendsTickedIdsInLineOrder() {
  PickRig rig;
  rig.form.show_candidates(five_candidates());
  QVERIFY(shown_and_exposed(rig.form));
  // Titles are UTF-8; a line break would make two lines of one candidate.
  QCOMPARE(line_texts(rig.form.clb1),
           (QStringList{"First video", QString::fromUtf8("Café — naïve"), "Tom   Jerry",
                        "two lines", QString::fromUtf8("日本")}));
  QCOMPARE(ticks(rig.form.clb1), (QList<bool>{true, true, true, true, true}));
  QCOMPARE(rig.form.clb1->visualItemRect(rig.form.clb1->item(2)).height(), 13);

  QVERIFY(click_line_check(rig.form.clb1, 1));
  QVERIFY(click_line_check(rig.form.clb1, 3));
  QCOMPARE(ticks(rig.form.clb1), (QList<bool>{true, false, true, false, true}));
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);

  QCOMPARE(rig.downloads, (std::vector<Ids>{{"aaa111", "c_33", "ee55"}}));
  QVERIFY(!rig.form.isVisible());
}

void DialogTests::selectAllAndUnselectAll_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("ticked");
  QTest::addRow("select all") << "BitBtn3" << true;
  QTest::addRow("unselect all") << "BitBtn4" << false;
}

void DialogTests::selectAllAndUnselectAll() {
  QFETCH(QString, button);
  QFETCH(bool, ticked);
  PickRig rig;
  rig.form.show_candidates(five_candidates());
  QVERIFY(shown_and_exposed(rig.form));
  // A mix of ticks first, so either button has lines to change.
  QVERIFY(click_line_check(rig.form.clb1, 0));
  QVERIFY(click_line_check(rig.form.clb1, 4));
  QCOMPARE(ticks(rig.form.clb1), (QList<bool>{false, true, true, true, false}));

  QTest::mouseClick(rig.form.findChild<QPushButton*>(button), Qt::LeftButton);
  QCOMPARE(ticks(rig.form.clb1), QList<bool>(5, ticked));
  QVERIFY(rig.form.isVisible());
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);

  // With no line ticked the pick thread still starts, with nothing to do.
  const Ids all{"aaa111", "Bb-22", "c_33", "dd44", "ee55"};
  QCOMPARE(rig.downloads, (std::vector<Ids>{ticked ? all : Ids{}}));
}

void DialogTests::secondShowReplacesTheLines() {
  PickRig rig;
  rig.form.show_candidates(five_candidates());
  QVERIFY(shown_and_exposed(rig.form));
  QVERIFY(click_line_check(rig.form.clb1, 0));

  // A later scan while the dialog shows: new lines and ids, all ticked again.
  rig.form.show_candidates({{"new-1", "new_2"}, {"Second page one", "Second page two"}});
  QVERIFY(rig.form.isVisible());
  QCOMPARE(line_texts(rig.form.clb1), (QStringList{"Second page one", "Second page two"}));
  QCOMPARE(ticks(rig.form.clb1), (QList<bool>{true, true}));
  QVERIFY(click_line_check(rig.form.clb1, 0));
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  QCOMPARE(rig.downloads, (std::vector<Ids>{{"new_2"}}));
}

void DialogTests::cancelOrCloseSendsNothing_data() {
  QTest::addColumn<bool>("byFrame");
  QTest::addRow("Cancel button") << false;
  QTest::addRow("window frame") << true;
}

void DialogTests::cancelOrCloseSendsNothing() {
  QFETCH(bool, byFrame);
  PickRig rig;
  rig.form.show_candidates(five_candidates());
  QVERIFY(shown_and_exposed(rig.form));
  if (byFrame)
    QVERIFY(rig.form.close());
  else
    QTest::mouseClick(rig.form.BitBtn2, Qt::LeftButton);
  QVERIFY(!rig.form.isVisible());
  QVERIFY(rig.downloads.empty());
  // The dialog is only hidden: the next hand-off shows it again.
  rig.form.show_candidates({{"x1"}, {"one"}});
  QVERIFY(shown_and_exposed(rig.form));
  QCOMPARE(rig.form.ticked_ids(), Ids{"x1"});
}

void DialogTests::downloadedVideosAreMarkedAndStartUnticked_data() {
  QTest::addColumn<QList<bool>>("marks");  // as the history marks the candidates
  QTest::addColumn<QList<bool>>("ticked");
  QTest::addRow("none marked") << QList<bool>{} << QList<bool>{true, true, true, true, true};
  QTest::addRow("two marked") << QList<bool>{false, true, false, false, true}
                              << QList<bool>{true, false, true, true, false};
  QTest::addRow("all marked") << QList<bool>(5, true) << QList<bool>(5, false);
  // Marks for fewer lines than there are: the lines past them are plain.
  QTest::addRow("marks cut short") << QList<bool>{true, true} << QList<bool>{false, false, true, true, true};
}

void DialogTests::downloadedVideosAreMarkedAndStartUnticked() {
  QFETCH(QList<bool>, marks);
  QFETCH(QList<bool>, ticked);
  PickRig rig;
  CandidateList list = five_candidates();
  list.downloaded.assign(marks.begin(), marks.end());
  rig.form.show_candidates(list);
  QVERIFY(shown_and_exposed(rig.form));
  QCOMPARE(ticks(rig.form.clb1), ticked);
  const QString mark = QStringLiteral("  (") + TForm3::tr("already downloaded") + QStringLiteral(")");
  for (int i = 0; i < rig.form.clb1->count(); ++i) {
    const QListWidgetItem* line = rig.form.clb1->item(i);
    const bool marked = !ticked[i];
    QCOMPARE(line->text().endsWith(mark), marked);
    QCOMPARE(line->font().italic(), marked);
    QCOMPARE(line->data(Qt::AccessibleDescriptionRole).toString().isEmpty(), !marked);
  }
  // The user may tick a marked video: it is downloaded like any other, in line order.
  const int first_marked = static_cast<int>(ticked.indexOf(false));
  if (first_marked >= 0) QVERIFY(click_line_check(rig.form.clb1, first_marked));
  QTest::mouseClick(rig.form.BitBtn1, Qt::LeftButton);
  Ids expected;
  const Ids ids = five_candidates().ids;
  for (int i = 0; i < 5; ++i)
    if (ticked[i] || i == first_marked) expected.push_back(ids[static_cast<std::size_t>(i)]);
  QCOMPARE(rig.downloads, (std::vector<Ids>{expected}));
}

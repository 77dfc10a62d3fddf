// The history dialog's searches: each runs off the UI thread, its answer comes back through the
// event loop, and an answer older than the newest search asked for is dropped. The jobs run on
// a thread of the test's own, in the order it picks, over a real history on disk.
#include <QtTest>

#include <functional>
#include <thread>
#include <vector>

#include "Unit1/history_dialog.h"
#include "dialog_tests.h"
#include "manager/shell.h"
#include "platform/store/history.h"

using namespace zephyra;

namespace {

// Holds the dialog's jobs until the test runs them.
struct HeldJobs {
  std::vector<std::function<void()>> jobs;
  HistoryDialog::OffUiThread runner() {
    return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
  }
  // Runs the held jobs newest first on another thread, then lets their answers arrive.
  void run_newest_first() {
    std::vector<std::function<void()>> taken = std::move(jobs);
    jobs.clear();
    std::thread([&taken] {
      for (auto job = taken.rbegin(); job != taken.rend(); ++job) (*job)();
    }).join();
    QCoreApplication::sendPostedEvents();
  }
};

QStringList titles(const HistoryDialog& dialog) {
  QStringList shown;
  for (int i = 0; i < dialog.entries->topLevelItemCount(); ++i)
    shown << dialog.entries->topLevelItem(i)->text(1);
  return shown;
}

}  // namespace

void DialogTests::historySearchesRunOffTheUiThreadAndTheNewestWins() {
  QVERIFY(history::record({"a1", "Harbour Lights", "video/webm", "large", 5, "/v/a1.webm", 100}));
  QVERIFY(history::record({"b2", "Pure Jazz", "video/mp4", "medium", 7, "/v/b2.mp4", 400}));
  QVERIFY(history::record({"c3", "Jazz Harbour", "video/mp4", "small", 9, "/v/c3.mp4", 200}));
  QVERIFY(history::record({"d4", "Hot Jazz", "video/mp4", "small", 9, "/v/d4.mp4", 300}));
  RecordingShell shell;
  HeldJobs held;
  HistoryDialog dialog(shell, {}, held.runner());

  // Opening asks for the whole history and shows nothing until the answer comes.
  QCOMPARE(held.jobs.size(), std::size_t{1});
  QCOMPARE(titles(dialog), QStringList{});
  QVERIFY(!dialog.BitBtn1->isEnabled());
  held.run_newest_first();
  QCOMPARE(titles(dialog), (QStringList{"Pure Jazz", "Hot Jazz", "Jazz Harbour", "Harbour Lights"}));
  QVERIFY(dialog.BitBtn1->isEnabled());

  // Each keystroke is a search of its own; none of them runs while typing.
  QTest::keyClicks(dialog.Edit1, "harb");
  QCOMPARE(held.jobs.size(), std::size_t{4});
  QCOMPARE(titles(dialog), (QStringList{"Pure Jazz", "Hot Jazz", "Jazz Harbour", "Harbour Lights"}));
  // "h" would list "Hot Jazz" too: its answer, arriving last, must not replace that of "harb".
  held.run_newest_first();
  QCOMPARE(titles(dialog), (QStringList{"Jazz Harbour", "Harbour Lights"}));

  // The buttons act on what is shown.
  dialog.entries->setCurrentItem(dialog.entries->topLevelItem(1));
  QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
  QCOMPARE(shell.calls, (std::vector<RecordingShell::Call>{{"open", "/v/a1.webm"}}));
}

void DialogTests::aHistorySearchAnsweredAfterTheDialogWentIsDropped() {
  QVERIFY(history::record({"a1", "Harbour Lights", "video/webm", "large", 5, "/v/a1.webm", 100}));
  RecordingShell shell;
  HeldJobs held;
  {
    HistoryDialog dialog(shell, {}, held.runner());
    QCOMPARE(held.jobs.size(), std::size_t{1});
  }
  // The answer finds no dialog to show it in (ASan would see a write into the gone one).
  held.run_newest_first();
  QCOMPARE(held.jobs.size(), std::size_t{0});
}

// The download list of the real main window: rows follow the table within one tick, selection
// and focus survive rebuilds, rows are painted from the items' fields, and the focused row's
// progress shows under the list.
#include <QApplication>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/download_list_delegate.h"
#include "platform/store/registry_support.h"
#include "talvik_proc/item_life.h"

// A row of the tool tip test carries the failure its item keeps.
Q_DECLARE_METATYPE(zephyra::Failure)

namespace zephyra {

namespace {

constexpr qint64 MiB = 1024 * 1024;  // qint64, as the data columns are typed
// Expected background of a selected row. It differs from the green mark of a complete item (0,
// 128, 0), so a mark on a selected row can still be told from the row around it.
const QColor kSelected(0, 100, 0);

}  // namespace

class ListViewTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form_;
  // Not reset between tests, so the generated addresses, ids and default names are not repeated
  // within a run.
  int added_ = 0;

  // Valid only between init() and cleanup(), as is list(): both go through pointers that cleanup()
  // empties.
  DownloadTable& table() { return state_->table; }
  DownloadListWidget& list() { return *form_->downloadlist; }

  // A queued item with a unique name; returns that name.
  std::string add(const std::string& title = "") {
    const int n = added_++;
    const std::string name = (title.empty() ? "video " + std::to_string(n) : title);
    const auto result = table().add_download("http://127.0.0.1:1/v" + std::to_string(n), "/tmp",
                                             name, "mp4", "id" + std::to_string(n), 0);
    if (result != AddResult::added) qFatal("item not added");
    return table().at(table().download_count() - 1)->name;
  }
  void set_fields(int position, int64_t total, int64_t received, Status status) {
    auto item = table().at(position);
    item->total = total;
    item->received = received;
    item->status = status;
  }
  std::vector<int> selected_rows() {
    std::vector<int> rows;
    for (int i = 0; i < list().count(); ++i)
      if (list().selectionModel()->isSelected(list().row_index(i))) rows.push_back(i);
    return rows;
  }
  QString text(int row) { return list().row_index(row).data().toString(); }
  void select(int row, bool selected = true) {
    list().selectionModel()->select(list().row_index(row), selected ? QItemSelectionModel::Select
                                                                    : QItemSelectionModel::Deselect);
  }
  QImage grab_list() {
    form_->Timer1Timer();
    return list().viewport()->grab().toImage();
  }

 private slots:
  // When this check fails, Qt Test runs none of the test functions.
  void initTestCase() { QVERIFY(config_.ok()); }

  void init() {
    state_ = std::make_unique<AppState>(VideoSite{"127.0.0.1:1", "127.0.0.1:1"},
                                        "http://vendor.invalid", shell_);
    form_ = std::make_unique<TForm1>(*state_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->Timer1Timer();  // the first tick's start-up work, on an empty table
    // Ticks are driven by the tests; no scheduler starts the queued items.
    form_->Timer1->stop();
    // Both timers are stopped only after the tick above, because a tick starts Timer1 again;
    // stopping it earlier would have no lasting effect.
    form_->Timer2->stop();
  }

  void cleanup() {
    // The window was built on a reference to the state, so it has to go first.
    form_.reset();
    state_.reset();
  }

  void appended_items_show_within_one_tick() {
    QCOMPARE(list().count(), 0);
    std::vector<std::string> names{add(), add(), add()};
    form_->Timer1Timer();
    QCOMPARE(list().count(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(text(i).toStdString(), names[i]);
    names.push_back(add());
    form_->Timer1Timer();
    QCOMPARE(list().count(), 4);
    QCOMPARE(text(3).toStdString(), names[3]);
    QVERIFY(form_->Timer1->isActive());  // the tick starts its timer again
  }

  void append_keeps_selection_and_focus() {
    for (int i = 0; i < 7; ++i) add();
    form_->Timer1Timer();
    select(2);
    select(5);
    list().setCurrentRow(5, QItemSelectionModel::NoUpdate);
    add();
    form_->Timer1Timer();
    QCOMPARE(list().count(), 8);
    QCOMPARE(selected_rows(), (std::vector<int>{2, 5}));
    QCOMPARE(list().currentRow(), 5);
  }

  void removal_keeps_selection_by_index() {
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) names.push_back(add());
    form_->Timer1Timer();
    select(3);
    select(4);
    list().setCurrentRow(4, QItemSelectionModel::NoUpdate);
    QVERIFY(table().remove(4));
    QVERIFY(table().remove(3));
    form_->Timer1Timer();
    QCOMPARE(list().count(), 6);
    QCOMPARE(selected_rows(), (std::vector<int>{3, 4}));
    QCOMPARE(list().currentRow(), 4);
    // The rows now show the entries that moved up into those places.
    QCOMPARE(text(3).toStdString(), names[5]);
    QCOMPARE(text(4).toStdString(), names[6]);
    QCOMPARE(text(5).toStdString(), names[7]);
  }

  void focus_on_a_removed_last_row_goes_away() {
    for (int i = 0; i < 4; ++i) add();
    form_->Timer1Timer();
    select(3);
    list().setCurrentRow(3, QItemSelectionModel::NoUpdate);
    QVERIFY(table().remove(3));
    form_->Timer1Timer();
    QCOMPARE(list().count(), 3);
    QCOMPARE(list().currentRow(), -1);
    QVERIFY(selected_rows().empty());
  }

  void same_texts_leave_the_rows_alone() {
    for (int i = 0; i < 3; ++i) add();
    form_->Timer1Timer();
    const QPersistentModelIndex first = list().row_index(0);
    QSignalSpy reset(list().model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(list().model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list().model(), &QAbstractItemModel::rowsRemoved);
    select(1);
    form_->Timer1Timer();
    QCOMPARE(first.row(), 0);
    QCOMPARE(reset.count() + inserted.count() + removed.count(), 0);
    QCOMPARE(selected_rows(), (std::vector<int>{1}));
  }

  void status_mark_colour_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("mark");
    QTest::addColumn<QColor>("background");
    const QColor white(255, 255, 255);
    QTest::newRow("queued, selected") << -1 << true << white << kSelected;
    QTest::newRow("queued") << -1 << false << white << white;
    QTest::newRow("receiving") << 5 << false << QColor(0, 0, 255) << white;
    QTest::newRow("starting") << 0 << false << QColor(128, 128, 128) << white;
    QTest::newRow("complete_new") << 125 << false << QColor(0, 128, 0) << white;
    QTest::newRow("complete") << 126 << true << QColor(0, 128, 0) << kSelected;
    QTest::newRow("incomplete") << -2 << false << QColor(255, 0, 0) << white;
    QTest::newRow("no_source") << -3 << false << QColor(255, 0, 0) << white;
    QTest::newRow("open_failed") << -4 << false << QColor(255, 0, 0) << white;
    QTest::newRow("pause_request") << -26 << false << QColor(255, 0, 0) << white;
    QTest::newRow("delete_request") << -27 << true << QColor(255, 0, 0) << kSelected;
  }

  void status_mark_colour() {
    QFETCH(int, status);
    QFETCH(bool, selected);
    QFETCH(QColor, mark);
    QFETCH(QColor, background);
    add();
    add();
    set_fields(1, 0, 0, static_cast<Status>(status));
    // An idle row with no run is paused, with a mark of its own (paused_row_has_its_own_mark).
    if (status == int(Status::idle)) claim_run(*table().at(1));
    form_->Timer1Timer();
    select(1, selected);
    const QImage image = grab_list();
    const int top = 18;  // the second row
    QCOMPARE(image.pixelColor(7, top + 7), mark);
    QCOMPARE(image.pixelColor(7, top + 3), mark);
    QCOMPARE(image.pixelColor(7, top + 10), mark);
    // Outside the mark's box: the row's background.
    QCOMPARE(image.pixelColor(1, top + 7), background);
    QCOMPARE(image.pixelColor(7, top + 1), background);
    QCOMPARE(image.pixelColor(7, top + 13), background);
  }

  // A paused row (idle, no run) and a starting one (idle, its run owns it) share the grey of
  // the mark but not its shape: two bars against a disc.
  void paused_row_has_its_own_mark() {
    add();
    add();
    set_fields(0, 0, 0, Status::idle);
    claim_run(*table().at(0));
    set_fields(1, 0, 0, Status::idle);
    const QImage image = grab_list();
    const QColor grey(128, 128, 128);
    const QColor white(Qt::white);
    struct Point {
      int x, y;
      QColor starting, paused;
    } points[] = {
        {6, 6, grey, white},    // the disc's middle, between the bars
        {5, 3, grey, white},
        {2, 2, white, grey},    // the bars' corners, outside the disc
        {10, 2, white, grey},
        {3, 6, grey, grey},     // in a bar and in the disc alike
        {9, 6, grey, grey},
    };
    for (const Point& p : points) {
      QCOMPARE(image.pixelColor(p.x, p.y), p.starting);
      QCOMPARE(image.pixelColor(p.x, 18 + p.y), p.paused);
    }
  }

  void column_lines_and_backgrounds() {
    add("a");
    add("b");
    set_fields(0, 100, 100, Status::complete);
    set_fields(1, 0, 3 * MiB / 2, Status::receiving);
    form_->Timer1Timer();
    select(1);
    const QImage image = grab_list();
    struct Row {
      int top;
      QColor background;
    };
    for (const Row& row : {Row{0, QColor(Qt::white)}, Row{18, kSelected}}) {
      for (int y = row.top; y < row.top + 18; ++y) {
        QCOMPARE(image.pixelColor(310, y), QColor(Qt::black));
        QCOMPARE(image.pixelColor(350, y), QColor(Qt::black));
        QCOMPARE(image.pixelColor(309, y), row.background);
        QCOMPARE(image.pixelColor(311, y), row.background);
        QCOMPARE(image.pixelColor(349, y), row.background);
        QCOMPARE(image.pixelColor(351, y), row.background);
        QCOMPARE(image.pixelColor(300, y), row.background);
        QCOMPARE(image.pixelColor(408, y), row.background);
      }
    }
    // Nothing drawn below the last row.
    QCOMPARE(image.pixelColor(310, 40), QColor(Qt::white));
  }

  void texts_are_drawn_in_their_columns() {
    add("n");
    set_fields(0, 0, 3 * MiB / 2, Status::receiving);
    const QImage image = grab_list();
    // True if a pixel of the first row with from_x <= x < to_x is not white. This works only while
    // that row is unselected, since its background would count as ink otherwise.
    auto inked = [&image](int from_x, int to_x) {
      for (int x = from_x; x < to_x; ++x)
        for (int y = 0; y < 18; ++y)
          if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
      return false;
    };
    QVERIFY(inked(15, 30));    // number
    QVERIFY(inked(35, 60));    // name
    QVERIFY(!inked(120, 310)); // a short name leaves the rest empty
    QVERIFY(inked(315, 350));  // percentage
    QVERIFY(inked(355, 409));  // megabytes
    QVERIFY(!inked(13, 15));
  }

  void long_name_is_cut_at_the_percentage_column() {
    // 120 wide letters are far more than the column can hold, so the text must reach the cut: ink
    // at x = 304, then blank from 305 up to the line at 310.
    add(std::string(120, 'W'));
    set_fields(0, 100, 50, Status::receiving);
    const QImage image = grab_list();
    bool name_reaches_cut = false;
    for (int y = 0; y < 18; ++y) {
      if (image.pixelColor(304, y) != QColor(Qt::white)) name_reaches_cut = true;
      for (int x = 305; x < 310; ++x) QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
    }
    QVERIFY(name_reaches_cut);
  }

  void rows_follow_the_fields_at_every_tick() {
    add();
    set_fields(0, 0, 0, Status::queued);
    form_->Timer1Timer();
    QCOMPARE(grab_list().pixelColor(7, 7), QColor(255, 255, 255));
    set_fields(0, 100, 10, Status::receiving);
    // grab_list() runs the tick that picks up the new status, so no separate call is needed here.
    QCOMPARE(grab_list().pixelColor(7, 7), QColor(0, 0, 255));
  }

  void focused_progress_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("bar");
    // The bar starts at 37 in every row, so a bar left as it was shows.
    const int receiving = int(Status::receiving);
    QTest::newRow("no total") << qint64{0} << 3 * MiB / 2 << receiving << "1.5 / 0Mb." << 0;
    QTest::newRow("nothing yet") << qint64{0} << qint64{0} << receiving << "0 / 0Mb." << 0;
    QTest::newRow("queued") << qint64{0} << qint64{0} << int(Status::queued) << "0 / 0Mb." << 0;
    QTest::newRow("an empty file, complete") << qint64{0} << qint64{0} << int(Status::complete) << "0 / 0Mb." << 100;
    QTest::newRow("half") << 4 * MiB << 2 * MiB << receiving << "2 / 4Mb." << 50;
    QTest::newRow("tie to even") << qint64{200} << qint64{5} << receiving << "<0.001 / <0.001Mb." << 2;
    QTest::newRow("complete") << 2 * MiB << 2 * MiB << receiving << "download complete" << 100;
    QTest::newRow("more than announced") << MiB << 2 * MiB << receiving << "download complete" << 100;
  }

  void focused_progress() {
    QFETCH(qint64, total);
    QFETCH(qint64, received);
    QFETCH(int, status);
    QFETCH(QString, label);
    QFETCH(int, bar);
    add();
    add();
    set_fields(1, total, received, static_cast<Status>(status));
    // This tick creates the rows; before it there is no row 1 to put the focus on.
    form_->Timer1Timer();
    form_->pbar1->setValue(37);
    list().setCurrentRow(1, QItemSelectionModel::NoUpdate);
    form_->Timer1Timer();
    QCOMPARE(form_->Label3->text(), label);
    QCOMPARE(form_->pbar1->value(), bar);
  }

  void no_focused_row_keeps_the_label() {
    add();
    // A complete item would turn the label into "download complete" if the window took an item
    // without focus.
    set_fields(0, MiB, MiB, Status::complete);
    form_->Timer1Timer();
    QCOMPARE(list().currentRow(), -1);
    QCOMPARE(form_->Label3->text(), QString("progress"));
  }

  // Two users: one writing 1.5, one writing 1,5. The label and the size column follow.
  void megabytes_use_the_users_decimal_separator_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("label");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "1.5 / 2.25Mb.";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1,5 / 2,25Mb.";
  }
  void megabytes_use_the_users_decimal_separator() {
    QFETCH(QLocale, locale);
    QFETCH(QString, label);
    const QLocale before;
    QLocale::setDefault(locale);
    add();
    // The total comes first here but second in the label: 9/4 MiB is 2.25 and 3/2 MiB is 1.5.
    set_fields(0, 9 * MiB / 4, 3 * MiB / 2, Status::receiving);
    form_->Timer1Timer();
    list().setCurrentRow(0, QItemSelectionModel::NoUpdate);
    form_->Timer1Timer();
    // The text is kept and the locale put back before comparing. A failing QCOMPARE returns at
    // once and would leave the process-wide default locale changed for the tests that follow.
    const QString shown = form_->Label3->text();
    QLocale::setDefault(before);
    QCOMPARE(shown, label);
  }

  // A row number of four digits is drawn whole: the names start after the widest number.
  void four_digit_row_numbers_stay_whole() {
    for (int i = 0; i < 999; ++i) add();
    add("        ");  // row 1000: a name of blanks, so only the number can ink the row
    form_->Timer1Timer();
    list().scrollToBottom();
    const QRect row = list().visualRect(list().row_index(999));
    const QImage image = grab_list();
    const int number_end = 15 + list().fontMetrics().horizontalAdvance(QStringLiteral("1000"));
    bool inked_near_end = false;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = number_end - 4; x < number_end; ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) inked_near_end = true;
    QVERIFY2(number_end > 35, "the test needs a number wider than the name's old place");
    QVERIFY(inked_near_end);  // the last digit is there, not painted over
  }

  // With a scrollbar the right-hand columns move left with the visible edge, and the megabytes
  // of a large item stay in view.
  void columns_keep_their_place_beside_a_scrollbar() {
    // 30 rows of 18 pixels need 540 pixels, which is meant to be more than the list shows at once.
    for (int i = 0; i < 30; ++i) add();
    set_fields(0, 20 * MiB, 10 * MiB + MiB / 4, Status::receiving);
    form_->Timer1Timer();
    QVERIFY(list().verticalScrollBar()->isVisible());
    const int visible = list().viewport()->width();
    QVERIFY(visible < 409);
    const QImage image = list().viewport()->grab().toImage();
    for (int y = 0; y < 18; ++y) {
      // The offsets count from the visible right edge. At the full width of 409 they give the
      // usual 310 and 350; with 394 visible pixels the lines would be at 295 and 335.
      QCOMPARE(image.pixelColor(visible - 99, y), QColor(Qt::black));
      QCOMPARE(image.pixelColor(visible - 59, y), QColor(Qt::black));
    }
    // "10.25Mb." is drawn in the size column and ends inside the visible row.
    bool inked = false;
    for (int y = 0; y < 18; ++y)
      for (int x = visible - 54; x < visible; ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) inked = true;
    QVERIFY(inked);
    // Ink alone would also be found for a text cut off at the edge, so its full width is measured
    // too.
    QVERIFY(visible - 54 + list().fontMetrics().horizontalAdvance(QStringLiteral("10.25Mb.")) <= visible);
  }

  // A receiving row shows its speed and time left at the name's end, before the percentage
  // column, and reads them out; a row that doesn't receive has none there.
  void a_receiving_row_shows_its_speed_and_time_left() {
    const std::string blanks = "        ";  // names that ink nothing but their ".mp4"
    add(blanks);
    add(blanks);
    set_fields(0, 100 * MiB, MiB, Status::receiving);
    set_fields(1, 100 * MiB, MiB, Status::idle);
    form_->Timer1Timer();
    QTest::qWait(1000);  // two samples a second apart give a speed
    set_fields(0, 100 * MiB, 2 * MiB, Status::receiving);
    const QImage image = grab_list();
    const QModelIndex receiving = list().row_index(0);
    const QString rate = DownloadListDelegate::rate_text(receiving);
    QVERIFY2(QRegularExpression("^[0-9.]+ (B|KB|MB)/s, [0-9]+:[0-9]{2} left$").match(rate).hasMatch(), qPrintable(rate));
    QVERIFY(receiving.data(Qt::AccessibleTextRole).toString().endsWith(", " + rate));
    QVERIFY(DownloadListDelegate::rate_text(list().row_index(1)).isEmpty());
    const int columns = list().viewport()->width() - 409;
    const int end = columns + 305 - 4;
    const int start = end - list().fontMetrics().horizontalAdvance(rate);
    const auto inked = [&](int row, int from, int to) {
      for (int y = row * 18; y < row * 18 + 18; ++y)
        for (int x = from; x < to; ++x)
          if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
      return false;
    };
    QVERIFY(inked(0, start, end));
    QVERIFY(!inked(0, 100, start - 4));  // the name's place before it stays the name's
    QVERIFY(!inked(0, end + 1, columns + 310));  // it ends before the percentage column
    QVERIFY(!inked(1, 100, columns + 310));
    for (int y = 0; y < 18; ++y) QCOMPARE(image.pixelColor(columns + 310, y), QColor(Qt::black));
  }

  void tooltip_tells_why_or_how_fast_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("HTTP error") << int(Status::open_failed) << Failure{.kind = FailureKind::http_status, .http = 404}
                                << "^HTTP 404$";
    QTest::newRow("disk full") << int(Status::incomplete) << Failure{.kind = FailureKind::disk_full, .error = ENOSPC}
                               << "^disk full$";
    QTest::newRow("no stream") << int(Status::no_source) << Failure{.kind = FailureKind::no_stream}
                               << "^no stream address$";
    QTest::newRow("receiving") << int(Status::receiving) << Failure{}
                               << "^[0-9.]+ (B|KB|MB)/s, [0-9]+:[0-9]{2} left$";
    QTest::newRow("complete") << int(Status::complete) << Failure{} << "^$";
    QTest::newRow("queued") << int(Status::queued) << Failure{} << "^$";
  }
  void tooltip_tells_why_or_how_fast() {
    QFETCH(int, status);
    QFETCH(Failure, failure);
    QFETCH(QString, pattern);
    add();
    table().at(0)->set_failure(failure);
    set_fields(0, 100 * MiB, MiB, static_cast<Status>(status));
    form_->Timer1Timer();  // the start-up's load of the settings among its work
    // The words alone: no retry is added to a failure's (the retry window test has those).
    state_->settings.set(Setting::retries, 0);
    // Rows are sampled as they are painted: two ticks a second apart give a speed.
    QTest::qWait(1000);
    set_fields(0, 100 * MiB, 2 * MiB, static_cast<Status>(status));
    form_->Timer1Timer();
    const QRect row = list().visualRect(list().row_index(0));
    QHelpEvent help(QEvent::ToolTip, row.center(), list().viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(list().viewport(), &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    QVERIFY2(QRegularExpression(pattern).match(shown).hasMatch(), qPrintable(shown));
  }

  void rows_are_eighteen_pixels_high() {
    add();
    add();
    form_->Timer1Timer();
    QCOMPARE(list().visualRect(list().row_index(0)).height(), 18);
    QCOMPARE(list().visualRect(list().row_index(1)).top(), 18);
  }
};

}  // namespace zephyra

// Creates the QApplication before the test object, then runs the private slots; init() and
// cleanup() are called around each test and each of its data rows.
QTEST_MAIN(zephyra::ListViewTest)
#include "list_view_test.moc"

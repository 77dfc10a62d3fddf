// The download list's model over a real table: the roles of items in each state, and the rows
// following the table with the signals a view keeps its rows and selection by.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <string>

#include "Unit1/download_list_delegate.h"
#include "Unit1/download_list_model.h"
#include "manager/item_commands.h"
#include "talvik_proc/item_journal.h"
#include "talvik_proc/item_life.h"

namespace zephyra {

namespace {

constexpr qint64 MiB = 1024 * 1024;

using Model = DownloadListModel;

struct Fixture {
  DownloadTable table;
  // A clock that stands still: a waiting retry is due in exactly its pause.
  RetryPolicy retries{3, [] { return RetryClock::time_point(std::chrono::hours(1)); }};
  Model model{table, retries};

  std::shared_ptr<Tinetfile> add(const std::string& name) {
    const int n = added++;
    if (table.add_download("http://127.0.0.1:1/v" + std::to_string(n), "/tmp/zephyra-model", name,
                           "mp4", "id" + std::to_string(n), 0) != AddResult::added)
      return nullptr;
    return table.at(table.download_count() - 1);
  }
  int added = 0;
};

}  // namespace

class DownloadListModelTest : public QObject {
  Q_OBJECT
 private slots:
  void roles_of_each_state_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("run");  // a run owns the item
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("received");  // at the second refresh; half of it at the first
    QTest::addColumn<int>("kind");  // of the item's failure; a cut at the row's figures
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("http");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("accessible");  // a pattern
    QTest::addColumn<QString>("tooltip");     // a pattern
    QTest::newRow("queued") << int(Status::queued) << false << qint64{0} << qint64{0} << 0 << "" << 0 << 0
                            << "^clip\\.mp4, queued, 0%, 0 Mb\\.$" << "^$";
    QTest::newRow("starting") << int(Status::idle) << true << 4 * MiB << MiB << 0 << "" << 0 << 25
                              << "^clip\\.mp4, starting, 25%, 1 Mb\\.$" << "^$";
    QTest::newRow("paused") << int(Status::idle) << false << 4 * MiB << MiB << 0 << "" << 0 << 25
                            << "^clip\\.mp4, paused, 25%, 1 Mb\\.$" << "^$";
    QTest::newRow("receiving") << int(Status::receiving) << true << 4 * MiB << 2 * MiB << 0 << "" << 0 << 50
                               << "^clip\\.mp4, receiving, 50%, 2 Mb\\., [0-9.]+ (B|KB|MB)/s, [0-9]+:[0-9]{2} left$"
                               << "^[0-9.]+ (B|KB|MB)/s, [0-9]+:[0-9]{2} left$";
    QTest::newRow("complete") << int(Status::complete) << false << 2 * MiB << 2 * MiB << 0 << "" << 0 << 100
                              << "^clip\\.mp4, complete, 100%, 2 Mb\\.$" << "^$";
    QTest::newRow("cut short, a retry waits")
        << int(Status::incomplete) << false << 4 * MiB << 3 * MiB << int(FailureKind::cut_short)
        << "connection cut at 3145728 of 4194304 bytes" << 206 << 75
        << "^clip\\.mp4, incomplete, 75%, 3 Mb\\.$"
        << "^connection cut at 3145728 of 4194304 bytes\nretrying in 2 s \\(try 1 of 3\\)$";
    QTest::newRow("refused, no reason given")
        << int(Status::open_failed) << false << qint64{0} << qint64{0} << 0 << "" << 404 << 0
        << "^clip\\.mp4, can't be opened, 0%, 0 Mb\\.$" << "^failed$";
    QTest::newRow("no source") << int(Status::no_source) << false << qint64{0} << qint64{0}
                               << int(FailureKind::no_stream) << "no stream address" << 0 << 0
                               << "^clip\\.mp4, no source, 0%, 0 Mb\\.$" << "^no stream address$";
  }
  void roles_of_each_state() {
    QFETCH(int, status);
    QFETCH(bool, run);
    QFETCH(qint64, total);
    QFETCH(qint64, received);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(int, http);
    QFETCH(int, percent);
    QFETCH(QString, accessible);
    QFETCH(QString, tooltip);
    Fixture f;
    // A neighbour in every state but the row's own would do; one queued item is enough to
    // show the row is read from its own item.
    QVERIFY(f.add("before") != nullptr);
    const auto item = f.add("clip");
    QVERIFY(item != nullptr);
    item->status = static_cast<Status>(status);
    if (run) claim_run(*item);
    item->total = total;
    item->received = received / 2;
    item->http_status = http;
    item->set_failure({.kind = static_cast<FailureKind>(kind), .received = received, .total = total});
    f.retries.step(f.table.snapshot());
    f.model.refresh();
    QTest::qWait(300);  // two samples far enough apart for a speed
    item->received = received;
    f.model.refresh();

    QCOMPARE(f.model.rowCount(), 2);
    const QModelIndex row = f.model.index(1);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("clip.mp4"));
    QCOMPARE(row.data(Model::StatusRole).toInt(), status);
    QCOMPARE(row.data(Model::TotalRole).toLongLong(), total);
    QCOMPARE(row.data(Model::ReceivedRole).toLongLong(), received);
    QCOMPARE(row.data(Model::PercentRole).toInt(), percent);
    QCOMPARE(row.data(Model::ReasonRole).toString(), reason);
    const bool receiving = status == int(Status::receiving);
    QCOMPARE(row.data(Model::RateRole).isValid(), receiving);
    QCOMPARE(row.data(Model::SecondsLeftRole).isValid(), receiving);
    if (receiving) QVERIFY(row.data(Model::RateRole).toDouble() > 0);
    const bool retry = status == int(Status::incomplete);
    QCOMPARE(row.data(Model::RetryInRole).isValid(), retry);
    if (retry) {
      QCOMPARE(row.data(Model::RetryAttemptRole).toInt(), 1);
      QCOMPARE(row.data(Model::RetriesRole).toInt(), 3);
    }
    const QString read_out = row.data(Qt::AccessibleTextRole).toString();
    QVERIFY2(QRegularExpression(accessible).match(read_out).hasMatch(), qPrintable(read_out));
    const QString tip = row.data(Qt::ToolTipRole).toString();
    QVERIFY2(QRegularExpression(tooltip).match(tip).hasMatch(), qPrintable(tip));
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), tip);
    // The neighbour's row is its own.
    QCOMPARE(f.model.index(0).data(Model::StatusRole).toInt(), int(Status::queued));
  }

  // A stream of parts has no size until its join: the row counts its parts instead.
  void rows_of_part_items_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("parts_done");
    QTest::addColumn<qint64>("parts_total");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("accessible");
    QTest::addColumn<QString>("size");    // in a column wide enough for any words
    QTest::addColumn<QString>("narrow");  // in one too narrow for them
    QTest::newRow("parts, no size yet") << int(Status::idle) << qint64{0} << MiB << qint64{3} << qint64{30} << 10
                                        << "clip.mp4, starting, 10%, 1 Mb., 3 of 30 parts" << "3 of 30 parts" << "3/30";
    QTest::newRow("none whole yet") << int(Status::queued) << qint64{0} << qint64{0} << qint64{0} << qint64{7} << 0
                                    << "clip.mp4, queued, 0%, 0 Mb., 0 of 7 parts" << "0 of 7 parts" << "0/7";
    QTest::newRow("every part, before the join")
        << int(Status::idle) << qint64{0} << 3 * MiB << qint64{30} << qint64{30} << 100
        << "clip.mp4, starting, 100%, 3 Mb., 30 of 30 parts" << "30 of 30 parts" << "30/30";
    QTest::newRow("the size known goes by the bytes")
        << int(Status::idle) << 4 * MiB << MiB << qint64{3} << qint64{30} << 25 << "clip.mp4, starting, 25%, 1 Mb."
        << "1Mb." << "1Mb.";
    QTest::newRow("a plain download of no known size")
        << int(Status::idle) << qint64{0} << MiB << qint64{0} << qint64{0} << 0 << "clip.mp4, starting, 0%, 1 Mb."
        << "1Mb." << "1Mb.";
  }
  void rows_of_part_items() {
    QFETCH(int, status);
    QFETCH(qint64, total);
    QFETCH(qint64, received);
    QFETCH(qint64, parts_done);
    QFETCH(qint64, parts_total);
    QFETCH(int, percent);
    QFETCH(QString, accessible);
    QFETCH(QString, size);
    QFETCH(QString, narrow);
    Fixture f;
    const auto item = f.add("clip");
    QVERIFY(item != nullptr);
    item->status = static_cast<Status>(status);
    if (status == int(Status::idle)) claim_run(*item);
    item->total = total;
    item->received = received;
    item->parts_total = parts_total;
    item->parts_done = parts_done;
    f.model.refresh();

    const QModelIndex row = f.model.index(0);
    QCOMPARE(row.data(Model::PercentRole).toInt(), percent);
    QCOMPARE(row.data(Model::PartsDoneRole).toLongLong(), parts_done);
    QCOMPARE(row.data(Model::PartsTotalRole).toLongLong(), parts_total);
    QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), accessible);
    const QFontMetrics metrics(QApplication::font());
    QCOMPARE(DownloadListDelegate::size_text(row, metrics, 1000), size);
    QCOMPARE(DownloadListDelegate::size_text(row, metrics, metrics.horizontalAdvance(size) - 1), narrow);
  }

  // A part whole on disk moves the row though its bytes stand still: its row is repainted.
  void a_part_done_is_reported() {
    Fixture f;
    const auto item = f.add("v");
    QVERIFY(item != nullptr);
    item->parts_total = 4;
    QCOMPARE(claim_and_start(item, [](const auto& it) { return claim_run(*it) != 0; }), StartResult::started);
    f.model.refresh();
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    item->parts_done = 1;  // as the starting run finds a part whole
    f.model.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.model.index(0).data(Model::PercentRole).toInt(), 25);
  }

  // Removed items take their rows with them and new items add theirs, each by its own signal,
  // so an index kept by the view stays on its item.
  void rows_follow_the_table_by_their_items() {
    Fixture f;
    for (int i = 0; i < 5; ++i) QVERIFY(f.add("v" + std::to_string(i)) != nullptr);
    f.model.refresh();
    QCOMPARE(f.model.rowCount(), 5);
    const QPersistentModelIndex fourth = f.model.index(3);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);

    QVERIFY(f.table.remove(2));
    QVERIFY(f.table.remove(1));
    QVERIFY(f.add("v5") != nullptr);
    QVERIFY(!f.model.rows_current());
    f.model.refresh();
    QVERIFY(f.model.rows_current());

    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 1);
    QCOMPARE(removed[0][2].toInt(), 2);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 3);
    QCOMPARE(inserted[0][2].toInt(), 3);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(fourth.row(), 1);
    QCOMPARE(fourth.data().toString(), QStringLiteral("v3.mp4"));
    QStringList names;
    for (int i = 0; i < f.model.rowCount(); ++i) names << f.model.index(i).data().toString();
    QCOMPARE(names, (QStringList{"v0.mp4", "v3.mp4", "v4.mp4", "v5.mp4"}));
  }

  // Moved items take their rows along in one change of layout, never a reset: an index the view
  // keeps (its selection, its focus) stays on its item. A new item moved above the others before
  // the refresh is inserted at its place, with a removal in the same refresh.
  void moved_items_take_their_rows_along_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("layouts");
    QTest::addColumn<int>("inserted_at");  // -1: nothing inserted
    QTest::newRow("one to the top") << "top" << QStringList{"v3.mp4", "v0.mp4", "v1.mp4", "v2.mp4", "v4.mp4"} << 1 << -1;
    QTest::newRow("one to the bottom") << "bottom" << QStringList{"v1.mp4", "v2.mp4", "v3.mp4", "v4.mp4", "v0.mp4"} << 1 << -1;
    QTest::newRow("a new item to the top, one removed")
        << "new" << QStringList{"v5.mp4", "v0.mp4", "v2.mp4", "v3.mp4", "v4.mp4"} << 0 << 0;
  }
  void moved_items_take_their_rows_along() {
    QFETCH(QString, what);
    QFETCH(QStringList, names);
    QFETCH(int, layouts);
    QFETCH(int, inserted_at);
    Fixture f;
    for (int i = 0; i < 5; ++i) QVERIFY(f.add("v" + std::to_string(i)) != nullptr);
    f.model.refresh();
    const QPersistentModelIndex fourth = f.model.index(3);
    QSignalSpy layout(&f.model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
    if (what == "top") QVERIFY(f.table.move(3, 0));
    if (what == "bottom") QVERIFY(f.table.move(0, 4));
    if (what == "new") {
      QVERIFY(f.table.remove(1));
      QVERIFY(f.add("v5") != nullptr);
      QVERIFY(f.table.move(4, 0));
    }
    QVERIFY(!f.model.rows_current());
    f.model.refresh();
    QStringList now;
    for (int i = 0; i < f.model.rowCount(); ++i) now << f.model.index(i).data().toString();
    QCOMPARE(now, names);
    QCOMPARE(layout.count(), layouts);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), inserted_at < 0 ? 0 : 1);
    if (inserted_at >= 0) QCOMPARE(inserted[0][1].toInt(), inserted_at);
    QCOMPARE(fourth.data().toString(), QStringLiteral("v3.mp4"));
    QCOMPARE(fourth.row(), static_cast<int>(names.indexOf("v3.mp4")));
  }

  // Only the rows whose figures moved are reported, so the view repaints those.
  void changed_figures_are_reported_for_their_rows_alone() {
    Fixture f;
    for (int i = 0; i < 4; ++i) QVERIFY(f.add("v" + std::to_string(i)) != nullptr);
    const auto starter = [](const std::shared_ptr<Tinetfile>& item) { return claim_run(*item) != 0; };
    QCOMPARE(claim_and_start(f.table.at(2), starter), StartResult::started);
    f.model.refresh();
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.model.refresh();
    QCOMPARE(changed.count(), 0);

    f.table.at(2)->received = 100;  // the starting run finds bytes on disk
    const auto last = f.table.at(3);
    QCOMPARE(claim_and_start(last, starter), StartResult::started);
    QVERIFY(!end_owned_run(*last, last->active_run, Status::complete, {}));
    f.model.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 2);
    QCOMPARE(changed[0][1].toModelIndex().row(), 3);
    f.model.refresh();
    QCOMPARE(changed.count(), 1);
  }

  // A block a run began writing before its stop is counted after it: the paused row, which no
  // longer moves, still shows those bytes.
  void a_count_written_as_its_run_stops_is_reported() {
    Fixture f;
    const auto item = f.add("v");
    QVERIFY(item != nullptr);
    uint64_t run = 0;
    QCOMPARE(claim_and_start(item, [&](const auto& it) { return (run = claim_run(*it)) != 0; }),
             StartResult::started);
    mark_receiving(*item);
    f.model.refresh();
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    qsizetype after_stop = -1;
    qsizetype still = -1;
    QVERIFY(write_as_owner(*item, run, [&] {
      stop_transfer(*item);
      settle_stop(*item);
      f.model.refresh();
      after_stop = changed.count();
      f.model.refresh();  // nothing moved meanwhile
      still = changed.count();
      item->received = 4096;
      return true;
    }));
    QCOMPARE(still, after_stop);
    f.model.refresh();
    QCOMPARE(changed.count(), after_stop + 1);
    QVERIFY(f.model.index(0).data(Model::PausedRole).toBool());
    QCOMPARE(f.model.index(0).data(Model::ReceivedRole).toLongLong(), 4096);
  }

  // More steps between two refreshes than the journal of changes keeps: the rows are all read
  // again, and the one that changed is reported.
  void a_change_among_more_steps_than_are_kept_is_reported() {
    Fixture f;
    const auto first = f.add("v0");
    const auto busy = f.add("v1");
    QVERIFY(first != nullptr && busy != nullptr);
    f.model.refresh();
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QCOMPARE(claim_and_start(first, [](const auto& it) { return claim_run(*it) != 0; }), StartResult::started);
    for (std::size_t i = 0; i < ItemJournal::kKept; ++i) note_change(*busy);
    f.model.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(f.model.index(0).data(Model::StatusRole).toInt(), int(Status::idle));
  }

  // A starting row paused keeps its status (idle) and its figures, yet reads and looks paused:
  // it is reported, so the view repaints its mark.
  void a_paused_starting_row_is_reported() {
    Fixture f;
    const auto item = f.add("v");
    QVERIFY(item != nullptr);
    item->status = Status::idle;
    claim_run(*item);
    f.model.refresh();
    QVERIFY(!f.model.index(0).data(Model::PausedRole).toBool());
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QCOMPARE(pause_command(f.table, {0}).items, 1);
    f.model.refresh();
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.model.index(0).data(Model::PausedRole).toBool());
    QCOMPARE(f.model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("v.mp4, paused, 0%, 0 Mb."));
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::DownloadListModelTest)
#include "download_list_model_test.moc"

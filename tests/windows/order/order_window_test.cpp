// The queue's order in the main window and the views of its rows: the popup menu's moves and
// their keys (offered where they move something), the order the limit of active downloads then
// starts over real sockets and the stored queue keeps, the filter box (commands act on the rows
// it shows, Esc clears it), and an item's details (from the menu, or Enter on a failed row),
// updated by the display tick. Real runs against the demo site, the settings in a store on disk.
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "demo_site/demo_site.h"
#include "manager/settings_store.h"
#include "platform/store/registry_support.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra {

namespace {

constexpr int64_t kBytes = 48 * 1024;

std::string order_of(const DownloadTable& table) {
  std::string ids;
  for (const auto& item : table.snapshot()) ids += item->id;
  return ids;
}

}  // namespace

class OrderWindowTest : public QObject {
  Q_OBJECT
  registry_test::TemporaryConfig config_;
  std::unique_ptr<testing::TempDir> dir_;
  std::unique_ptr<demo::DemoSite> site_;
  RecordingShell shell_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form_;

  DownloadTable& table() { return state_->table; }
  DownloadListWidget& list() { return *form_->downloadlist; }

  // Items "a", "b"... named "Clip a.mp4"..., their streams at /s/a... (or /refused/a...).
  void add(const std::string& ids, const std::string& route = "/s", const std::string& title = "Clip ") {
    for (const char id : ids) {
      const std::string name(1, id);
      QVERIFY(table().add_download(site_->base_url() + route + "/" + name, dir_->path(), title + name, "mp4",
                                   name, kBytes) == AddResult::added);
    }
    form_->update_list();
  }
  // The rows selected, the first focused.
  void select(const std::vector<int>& rows) {
    list().setFocus();
    list().select_rows(rows.empty() ? std::optional<int>() : rows.front(), rows);
  }
  std::vector<int> selected() { return list().selected_rows(); }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&list(), static_cast<Qt::Key>(key), modifiers);
  }

 private slots:
  void initTestCase() { QVERIFY(config_.ok()); }

  void init() {
    dir_ = std::make_unique<testing::TempDir>();
    site_ = std::make_unique<demo::DemoSite>();
    for (const char id : std::string("abcdefxy"))
      site_->add_stream(std::string("/s/") + id, kBytes, {.seed = static_cast<uint32_t>(id), .drip_bytes_per_second = 256 * 1024});
    site_->add_stream("/refused/a", kBytes, {.seed = 8, .status = 404});
    QVERIFY(site_->start());
    state_ = std::make_unique<AppState>(VideoSite{"127.0.0.1:1", "127.0.0.1:1"}, "http://vendor.invalid", shell_);
    form_ = std::make_unique<TForm1>(*state_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->Timer1Timer();  // the first tick's start-up work: it loads the settings, starts Timer2
    form_->Timer1->stop();
    form_->Timer2->stop();
    state_->settings.set(Setting::retries, 0);
  }

  void cleanup() {
    for (const auto& item : table().snapshot()) stop_transfer(*item);
    for (const auto& item : table().snapshot())
      QVERIFY(testing::eventually([&] { return item.use_count() <= 2; }));
    form_.reset();
    state_.reset();
    site_.reset();
    dir_.reset();
  }

  // The keys and the menu's entries move the selected rows as a block; the rows stay selected,
  // and each entry is offered only where it would move something.
  void moves_by_keys_and_menu_data() {
    QTest::addColumn<QString>("how");   // a key with Ctrl, or the menu entry's name
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("now");
    QTest::addColumn<bool>("up");    // move up and to the top offered
    QTest::addColumn<bool>("down");  // move down and to the bottom offered
    QTest::newRow("Ctrl+Up") << "up" << QList<int>{2, 3} << "acdbef" << QList<int>{1, 2} << true << true;
    QTest::newRow("Ctrl+Down") << "down" << QList<int>{0, 4} << "bacdfe" << QList<int>{1, 5} << true << true;
    QTest::newRow("Ctrl+Home") << "home" << QList<int>{3, 5} << "dfabce" << QList<int>{0, 1} << true << true;
    QTest::newRow("Ctrl+End") << "end" << QList<int>{0, 2} << "bdefac" << QList<int>{4, 5} << true << true;
    QTest::newRow("menu: move up") << "moveup1" << QList<int>{5} << "abcdfe" << QList<int>{4} << true << false;
    QTest::newRow("menu: to the bottom") << "movebottom1" << QList<int>{1} << "acdefb" << QList<int>{5} << true << true;
    QTest::newRow("Ctrl+Up at the top moves nothing")
        << "up" << QList<int>{0, 1} << "abcdef" << QList<int>{0, 1} << false << true;
    QTest::newRow("Ctrl+End at the bottom moves nothing")
        << "end" << QList<int>{4, 5} << "abcdef" << QList<int>{4, 5} << true << false;
  }
  void moves_by_keys_and_menu() {
    QFETCH(QString, how);
    QFETCH(QList<int>, rows);
    QFETCH(QString, order);
    QFETCH(QList<int>, now);
    QFETCH(bool, up);
    QFETCH(bool, down);
    state_->settings.set(Setting::maxdls, 0);  // nothing starts: the order alone is looked at
    add("abcdef");
    select({rows.begin(), rows.end()});
    form_->popup1->popup(QPoint(0, 0));  // the menu's entries are offered as it opens
    QCOMPARE(form_->moveup1->isEnabled(), up);
    QCOMPARE(form_->movetop1->isEnabled(), up);
    QCOMPARE(form_->movedown1->isEnabled(), down);
    QCOMPARE(form_->movebottom1->isEnabled(), down);
    form_->popup1->hide();
    if (how == "up") key(Qt::Key_Up, Qt::ControlModifier);
    else if (how == "down") key(Qt::Key_Down, Qt::ControlModifier);
    else if (how == "home") key(Qt::Key_Home, Qt::ControlModifier);
    else if (how == "end") key(Qt::Key_End, Qt::ControlModifier);
    else form_->popup1->findChild<QAction*>(how)->trigger();
    QCOMPARE(QString::fromStdString(order_of(table())), order);
    QCOMPARE(selected(), (std::vector<int>{now.begin(), now.end()}));
    QVERIFY(now.contains(list().currentRow()));
    // The rows show the table's order.
    for (int row = 0; row < list().count(); ++row)
      QCOMPARE(list().row_index(row).data().toString(),
               QString::fromStdString(table().at(row)->name));
  }

  // With one download at a time, the row moved to the top is fetched first over the site's
  // sockets, then the others in the list's order; the stored queue holds that order at once.
  void the_limit_starts_the_moved_order_and_the_store_keeps_it() {
    state_->settings.set(Setting::maxdls, 0);
    add("abcd");
    select({3});
    key(Qt::Key_Home, Qt::ControlModifier);
    select({1});
    key(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(QString::fromStdString(order_of(table())), QString("dbac"));
    SettingsModel stored;
    state_->settings.flush();
    QCOMPARE(read_restore_list_and_settings(stored).ids, (std::vector<std::string>{"d", "b", "a", "c"}));
    state_->settings.set(Setting::maxdls, 1);
    form_->Timer2Timer();
    form_->Timer2->stop();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto& item : table().snapshot())
            if (!is_complete(item->status.load())) return false;
          return true;
        }(),
        30000);
    std::vector<demo::StreamAnswer> whole;
    for (const auto& answer : site_->stream_answers())
      if (answer.whole) whole.push_back(answer);
    std::sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.began < b.began; });
    std::string fetched;
    for (const auto& answer : whole) fetched += answer.path.substr(answer.path.size() - 1);  // "/s/d": "d"
    QCOMPARE(QString::fromStdString(fetched), QString("dbac"));
  }

  // The filter shows the rows whose name holds the text in any case; Ctrl+A and Del then act on
  // those rows alone; new rows are filtered too; Esc clears it and every row is shown again.
  void the_filter_shows_matching_rows_and_commands_act_on_them() {
    state_->settings.set(Setting::maxdls, 0);
    add("abcde");
    add("x", "/s", "Other ");
    QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(form_->filter1->hasFocus());
    QTest::keyClicks(form_->filter1, "cLIp");
    const auto shown = [&] {
      QString rows;
      for (int row = 0; row < list().count(); ++row)
        if (!list().isRowHidden(row)) rows += QString::fromStdString(table().at(row)->id);
      return rows;
    };
    QCOMPARE(shown(), QString("abcde"));
    form_->filter1->setText("clip b");
    QCOMPARE(shown(), QString("b"));
    form_->filter1->setText("CLIP");
    // A row added while the filter stands is filtered as it comes.
    add("y", "/s", "Other ");
    QCOMPARE(shown(), QString("abcde"));
    // Every row selected, the hidden ones too; Del removes only those shown.
    list().setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selected(), (std::vector<int>{0, 1, 2, 3, 4}));
    form_->filter1->setText("clip a");
    key(Qt::Key_Delete);
    form_->update_list();
    QCOMPARE(QString::fromStdString(order_of(table())), QString("bcdexy"));
    form_->filter1->setFocus();
    QTest::keyClick(form_->filter1, Qt::Key_Escape);
    QVERIFY(form_->filter1->text().isEmpty());
    QCOMPARE(shown(), QString("bcdexy"));
  }

  // Under a filter, Ctrl+Up takes a row past the shown row above it, over hidden ones.
  void under_a_filter_a_move_passes_the_next_shown_row() {
    state_->settings.set(Setting::maxdls, 0);
    add("ab");
    add("x", "/s", "Other ");
    add("c");
    form_->filter1->setText("clip");
    select({3});
    key(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(QString::fromStdString(order_of(table())), QString("acbx"));
    QCOMPARE(selected(), (std::vector<int>{1}));
  }

  // Enter on a failed row opens its details, with the reason and its try; on a finished row it
  // opens the file as ever. The menu's "details..." opens any row's, and the display tick keeps
  // them as the item goes on.
  void details_from_enter_on_a_failed_row_and_from_the_menu() {
    add("a", "/refused");
    add("b");
    form_->Timer2Timer();
    form_->Timer2->stop();
    QTRY_VERIFY_WITH_TIMEOUT(is_failed(table().at(0)->status.load()) && is_complete(table().at(1)->status.load()), 20000);
    form_->Timer1Timer();
    form_->Timer1->stop();

    select({1});
    key(Qt::Key_Return);
    QCOMPARE(shell_.calls.size(), std::size_t{1});
    QCOMPARE(shell_.calls.back().target, table().at(1)->path);
    QVERIFY(form_->findChild<DetailsDialog*>() == nullptr);

    select({0});
    key(Qt::Key_Return);
    auto* details = form_->findChild<DetailsDialog*>();
    QVERIFY(details != nullptr && details->isVisible());
    QCOMPARE(shell_.calls.size(), std::size_t{1});  // no file opened
    QCOMPARE(details->address->text(), QString::fromStdString(site_->base_url() + "/refused/a"));
    QCOMPARE(details->file->text(), QString::fromStdString(table().at(0)->path));
    QCOMPARE(details->reason->text(), QString("HTTP 404"));
    QCOMPARE(details->tries->topLevelItemCount(), 1);
    QCOMPARE(details->tries->topLevelItem(0)->text(3), QString("HTTP 404"));
    QVERIFY(!details->tries->topLevelItem(0)->text(1).isEmpty());
    QVERIFY(!details->address->accessibleName().isEmpty() && !details->tries->accessibleName().isEmpty());

    // The menu's entry: the finished row's details, its bytes in its try.
    select({1});
    form_->details1->trigger();
    QCOMPARE(details->file->text(), QString::fromStdString(table().at(1)->path));
    QCOMPARE(details->reason->text(), QString("none"));
    QCOMPARE(details->tries->topLevelItemCount(), 1);
    QCOMPARE(details->tries->topLevelItem(0)->text(4), QString("0.05"));

    // Started again while the details are open: the tick shows the new try.
    select({1});
    form_->restart1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(is_complete(table().at(1)->status.load()) &&
                                 state_->session.tries().of(*table().at(1)).size() == 2 &&
                                 state_->session.tries().of(*table().at(1)).back().ended.has_value(),
                             20000);
    form_->Timer2Timer();
    form_->Timer2->stop();
    form_->Timer1Timer();
    form_->Timer1->stop();
    QCOMPARE(details->tries->topLevelItemCount(), 2);
  }
};

}  // namespace zephyra

QTEST_MAIN(zephyra::OrderWindowTest)
#include "order_window_test.moc"

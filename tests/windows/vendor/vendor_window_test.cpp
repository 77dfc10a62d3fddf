// The main window's promotion pane and update offer over the real vendor services, against the
// local vendor site: the version check on its thread, and a click on the offer that replaces a
// copy of a program file, or refuses a file whose check value or signature is wrong.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "Unit1/vendor_glue.h"
#include "demo_site/vendor_pages.h"
#include "manager/shell.h"
#include "platform/program/code_signature.h"
#include "platform/store/registry_support.h"
#include "qt/translation.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "talvik_proc/exe_version.h"
#include "text/hex.h"
#include "vendor/vendor.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;

std::string sha256_hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  return to_hex(std::string(reinterpret_cast<const char*>(digest), size));
}

// One vendor site and one main window bound to it. The site and the window's state stay until
// the process ends, as in the program: pane fetches still running may use them.
struct VendorRig {
  VendorRig(const demo::VendorPages& pages, const std::string& download_bytes, const std::string& public_key,
            const std::string& program_path, bool ticking) {
    demo::add_vendor_site(site, pages, download_bytes);
    started = site.start();
    vendor.vendor_site = site.base_url();
    vendor.vendor_site_digest = sha256_hex(vendor.vendor_site);
    vendor.public_key_hex = public_key;
    state = std::make_unique<AppState>(VideoSite{"127.0.0.1:1", "127.0.0.1:1"}, vendor.vendor_site, shell);
    form = std::make_unique<TForm1>(*state);
    // Without the display tick the test runs the check itself.
    if (!ticking) form->Timer1->stop();
    attach_vendor_services(*form, vendor, program_path);
    form->show();
  }
  ~VendorRig() {
    form->Timer1->stop();
    form->Timer2->stop();
    form->close();
  }

  // The version check on a thread of its own, to its end, then the widget steps it handed over.
  void check_version_to_its_end() {
    std::thread(form->check_version).join();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  }

  demo::DemoSite site;
  RecordingShell shell;
  VendorSettings vendor;
  std::unique_ptr<AppState> state;
  std::unique_ptr<TForm1> form;
  bool started = false;
};

// Closes the restart message once it is open, noting what it showed and what Label5 said then.
// Looks on every turn of the event loop, the message box's own included, until it goes away.
struct RestartMessageWatch {
  explicit RestartMessageWatch(QLabel* offer_label) : offer(offer_label) {
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen = true;
      text = box->text();
      had_ok = box->button(QMessageBox::Ok) != nullptr;
      if (offer) offer_caption = offer->text();
      box->accept();
    });
    timer.start();
  }

  QTimer timer;
  QPointer<QLabel> offer;
  bool seen = false;
  QString text;
  QString offer_caption;
  bool had_ok = false;
};

}  // namespace

class VendorWindowTest : public QObject {
  Q_OBJECT
 private:
  registry_test::TemporaryConfig config_;
  testing::TempDir home_;
  KeyPair keys_;
  // Each rig stays until the process ends: its threads may outlive the test.
  std::vector<std::unique_ptr<VendorRig>> rigs_;

  VendorRig& rig(const demo::VendorPages& pages, const std::string& download_bytes, const std::string& program_path,
                 bool ticking = false) {
    rigs_.push_back(std::make_unique<VendorRig>(pages, download_bytes, keys_.public_key_hex, program_path, ticking));
    return *rigs_.back();
  }

  // A copy of this test's own program file, standing for the installed program.
  std::string program_copy(const std::string& folder) {
    fs::create_directories(folder);
    const std::string path = folder + "/zephyra";
    fs::copy_file(QCoreApplication::applicationFilePath().toStdString(), path);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return path;
  }

  // A new program file signed with the vendor's key (signed = true) or left unsigned.
  std::string new_program_bytes(bool signed_file) {
    const std::string path = home_.file(signed_file ? "signed-new" : "unsigned-new");
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += "the next build of the program, line " + std::to_string(i) + "\n";
    testing::write_file(path, bytes);
    if (signed_file && !sign_file(path, keys_.private_key_hex)) return {};
    return testing::read_file(path);
  }

  static std::string check_value_of(const std::string& bytes, const std::string& scratch) {
    testing::write_file(scratch, bytes);
    return file_check_value(scratch);
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    qputenv("HOME", QByteArray::fromStdString(home_.path()));
    keys_ = generate_key_pair();
    QVERIFY(!keys_.public_key_hex.empty());
    QCOMPARE(QString::fromStdString(exe_version()), QString("1.1.2.7"));
  }

  // A test that fails midway leaves the next ones English all the same.
  void cleanup() { install_translation(QLocale("en")); }

  void first_tick_shows_the_promotion_page_and_the_offer() {
    demo::VendorPages pages;
    pages.extra_page_text = "Three downloads at once this week";
    VendorRig& r = rig(pages, "", home_.file("unused"), true);
    QVERIFY(r.started);
    QTRY_VERIFY_WITH_TIMEOUT(r.form->wb1->toPlainText().contains("Three downloads at once this week"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(r.form->Label5->isVisible(), 30000);
    QCOMPARE(r.form->Label5->text(), QString("Update to new version 1.1.2.8"));
    // Sized to its new caption, not to "Loading...".
    QCOMPARE(r.form->Label5->size(), r.form->Label5->sizeHint());
    QCOMPARE(r.form->Label5->pos(), QPoint(240, 128));
    QCOMPARE(r.site.requests_for("/adv.php").size(), std::size_t{1});
    QCOMPARE(r.site.requests_for("/version.php").size(), std::size_t{1});
  }

  void the_same_version_hides_the_offer() {
    demo::VendorPages pages;
    pages.version = "1.1.2.7";
    VendorRig& r = rig(pages, "", home_.file("unused"));
    QVERIFY(r.started);
    r.form->Label5->show();  // the check hides it whatever it showed before
    r.check_version_to_its_end();
    QVERIFY(!r.form->Label5->isVisible());
    QCOMPARE(r.form->Label5->text(), QString("Loading..."));
    QCOMPARE(r.site.requests_for("/version.php").size(), std::size_t{1});
  }

  // The pane says in a word that the news can't be loaded, then the keys, where files go now and
  // how to hand over addresses, in the window's language.
  void an_unreachable_vendor_leaves_a_useful_pane_and_no_offer_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("en") << "en"
                        << QStringList{"The news can't be loaded.", "Keys in the list:", "Shift+F10",
                                       "Files go to: /srv/clips/mine & more", "Ctrl+V",
                                       "zephyra ADDRESS"};
    QTest::newRow("de") << "de"
                        << QStringList{QString::fromUtf8("Die Neuigkeiten können nicht geladen werden."),
                                       "Tasten in der Liste:", "Umschalt+F10",
                                       "Dateien landen in: /srv/clips/mine & more", "Strg+V",
                                       "zephyra ADRESSE"};
  }
  void an_unreachable_vendor_leaves_a_useful_pane_and_no_offer() {
    QFETCH(QString, language);
    QFETCH(QStringList, said);
    QCOMPARE(install_translation(QLocale(language)), language == "de");
    demo::VendorPages pages;
    VendorRig& r = rig(pages, "", home_.file("unused"));
    QVERIFY(r.started);
    QVERIFY(r.state->settings.set(Setting::dirtosave, "/srv/clips/mine & more"));
    r.site.stop();
    r.check_version_to_its_end();
    QVERIFY(!r.form->Label5->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(r.form->wb1->toPlainText().contains(said.front()), 30000);
    const QString page = r.form->wb1->toPlainText();
    for (const QString& part : said) QVERIFY2(page.contains(part), qPrintable(part + " not in: " + page));
  }

  void click_with_a_signed_file_replaces_the_program_file() {
    const std::string folder = home_.file("installed");
    const std::string program = program_copy(folder);
    const std::string old_bytes = testing::read_file(program);
    const std::string new_bytes = new_program_bytes(true);
    QVERIFY(!new_bytes.empty());
    demo::VendorPages pages;
    pages.verb = check_value_of(new_bytes, home_.file("check-signed"));
    QVERIFY(!pages.verb.empty());
    VendorRig& r = rig(pages, new_bytes, program);
    QVERIFY(r.started);
    r.check_version_to_its_end();
    QVERIFY(r.form->Label5->isVisible());

    RestartMessageWatch watch(r.form->Label5);
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);  // starts the update on its thread
    // The offer goes once the restart message has been closed.
    QTRY_VERIFY_WITH_TIMEOUT(!r.form->Label5->isVisible(), 30000);

    QVERIFY(watch.seen);
    QCOMPARE(watch.text, QString("Please restart the application."));
    QVERIFY(watch.had_ok);
    QCOMPARE(watch.offer_caption, QString("update finish."));
    QVERIFY(!r.form->Label5->isVisible());
    QVERIFY(testing::read_file(program) == new_bytes);
    QVERIFY(testing::read_file(folder + "/old-zeph.exe") == old_bytes);
    QVERIFY(!fs::exists(folder + "/zephyra-new"));
    // The new program keeps the old one's permissions, so it still starts.
    QVERIFY((fs::status(program).permissions() & fs::perms::all) ==
            (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec));
    QCOMPARE(r.site.requests_for("/downloads/zephyra-new").size(), std::size_t{1});
  }

  void click_with_a_bad_file_says_error_and_keeps_the_program_data() {
    QTest::addColumn<bool>("signed_file");
    QTest::addColumn<bool>("true_check_value");
    QTest::newRow("wrong check value") << true << false;
    QTest::newRow("unsigned file") << false << true;
  }
  void click_with_a_bad_file_says_error_and_keeps_the_program() {
    QFETCH(bool, signed_file);
    QFETCH(bool, true_check_value);
    const std::string folder = home_.file(std::string("refused-") + QTest::currentDataTag());
    const std::string program = program_copy(folder);
    const std::string old_bytes = testing::read_file(program);
    const std::string offered = new_program_bytes(signed_file);
    QVERIFY(!offered.empty());
    demo::VendorPages pages;
    pages.verb = true_check_value ? check_value_of(offered, home_.file("check-offered")) : "12345";
    VendorRig& r = rig(pages, offered, program);
    QVERIFY(r.started);
    r.check_version_to_its_end();
    QVERIFY(r.form->Label5->isVisible());

    RestartMessageWatch watch(r.form->Label5);  // must find nothing to close
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(r.form->Label5->text(), QString("Error try again."), 30000);
    QCoreApplication::processEvents();

    QVERIFY(!watch.seen);
    QCOMPARE(r.form->Label5->toolTip(), QString("the downloaded file failed its check value or signature"));
    QVERIFY(r.form->Label5->isVisible());
    QCOMPARE(r.form->Label5->text(), QString("Error try again."));
    QCOMPARE(r.form->Label5->size(), r.form->Label5->sizeHint());
    QVERIFY(testing::read_file(program) == old_bytes);
    QVERIFY(!fs::exists(folder + "/old-zeph.exe"));
  }

  // The vendor answers the download slowly: the window goes on handling events all the while,
  // Label5 says "updating...", and further clicks on it start nothing.
  void a_slow_vendor_never_blocks_the_window() {
    const std::string folder = home_.file("slow");
    const std::string program = program_copy(folder);
    const std::string old_bytes = testing::read_file(program);
    const std::string new_bytes = new_program_bytes(true);
    QVERIFY(!new_bytes.empty());
    demo::VendorPages pages;
    pages.verb = check_value_of(new_bytes, home_.file("check-slow"));
    VendorRig& r = rig(pages, new_bytes, program);
    QVERIFY(r.started);
    r.check_version_to_its_end();
    QVERIFY(r.form->Label5->isVisible());
    r.site.set_delay_for("/downloads/zephyra-new", 3000);

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    RestartMessageWatch watch(r.form->Label5);
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);
    QCOMPARE(r.form->Label5->text(), QString("updating..."));
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 30000);
    // Events were handled while the update still waits on the vendor.
    QVERIFY(!watch.seen);
    QVERIFY(testing::read_file(program) == old_bytes);
    QCOMPARE(r.form->Label5->text(), QString("updating..."));
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);  // ignored: an update runs
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(watch.seen, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!r.form->Label5->isVisible(), 30000);
    QCOMPARE(watch.offer_caption, QString("update finish."));
    QVERIFY(testing::read_file(program) == new_bytes);
    QCOMPARE(r.site.requests_for("/downloads/zephyra-new").size(), std::size_t{1});
    QCOMPARE(r.site.requests_for("/version.php").size(), std::size_t{2});  // the check, the update
  }

  // Where the program can't replace itself, the check's result is a note, and a click on it
  // downloads nothing.
  void a_program_that_cant_be_replaced_gets_a_note_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("package") << "package";
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("missing folder") << "missing";
  }
  void a_program_that_cant_be_replaced_gets_a_note() {
    QFETCH(QString, place);
    std::string program = "/usr/lib/zephyra-test-absent/zephyra";
    if (place == "read-only") {
      if (::geteuid() == 0) QSKIP("root writes any folder; the core tests cover it as another user");
      const std::string folder = home_.file("read-only");
      program = program_copy(folder);
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    } else if (place == "missing") {
      program = home_.file("missing/zephyra");
    }
    demo::VendorPages pages;
    VendorRig& r = rig(pages, "new bytes", program);
    QVERIFY(r.started);
    r.check_version_to_its_end();
    QVERIFY(r.form->Label5->isVisible());
    QCOMPARE(r.form->Label5->text(), QString("Version 1.1.2.8 is available"));
    QCOMPARE(r.form->Label5->size(), r.form->Label5->sizeHint());
    QCOMPARE(r.form->Label5->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(r.form->Label5->text(), QString("Version 1.1.2.8 is available"));
    QCOMPARE(r.site.requests_for("/version.php").size(), std::size_t{1});  // no update started
    QCOMPARE(r.site.requests_for("/downloads/zephyra-new").size(), std::size_t{0});
    if (place == "read-only") fs::permissions(home_.file("read-only"), fs::perms::owner_all);
  }

  void an_older_version_is_not_offered() {
    demo::VendorPages pages;
    pages.version = "1.1.2.6";
    VendorRig& r = rig(pages, "", home_.file("unused"));
    QVERIFY(r.started);
    r.form->Label5->show();
    r.check_version_to_its_end();
    QVERIFY(!r.form->Label5->isVisible());
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);  // a hidden label starts nothing
    QCOMPARE(r.site.requests_for("/version.php").size(), std::size_t{1});
  }

  // The window words Label5 from what the vendor services tell it, in the language installed:
  // English as written, and the shipped German.
  void captions_come_from_the_events_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("offer");     // after an installable offer of 1.1.2.8
    QTest::addColumn<QString>("updating");  // after a click on it
    QTest::addColumn<QString>("failed");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QString>("note");      // a newer version that can't be installed
    QTest::newRow("en") << "en" << "Update to new version 1.1.2.8" << "updating..." << "Error try again."
                        << "update finish." << "Version 1.1.2.8 is available";
    QTest::newRow("de") << "de" << "Auf Version 1.1.2.8 aktualisieren" << "aktualisiere..."
                        << "Fehler, bitte erneut." << "Update fertig." << QString::fromUtf8("Version 1.1.2.8 ist verfügbar");
  }
  void captions_come_from_the_events() {
    QFETCH(QString, language);
    QFETCH(QString, offer);
    QFETCH(QString, updating);
    QFETCH(QString, failed);
    QFETCH(QString, finished);
    QFETCH(QString, note);
    QCOMPARE(install_translation(QLocale(language)), language == "de");
    QWidget window;
    auto* label = new QLabel("Loading...", &window);  // owned by the window
    window.show();
    OwnedThreads threads;  // no page is fetched here
    auto ui = std::make_shared<WindowVendorUi>(nullptr, label, threads, [] { return std::string(); });

    ui->show_offer({.version = "1.1.2.8", .installable = true});
    QCOMPARE(label->text(), offer);
    QVERIFY(ui->begin_update());
    QCOMPARE(label->text(), updating);
    const UpdateFailure kinds[] = {UpdateFailure::not_verified, UpdateFailure::backup_taken,
                                   UpdateFailure::interrupted};
    for (UpdateFailure kind : kinds) {
      ui->update_failed({kind, "the reason, in English"});
      QCOMPARE(label->text(), failed);
      QCOMPARE(label->toolTip(), QString("the reason, in English"));
    }
    ui->update_finished();
    QCOMPARE(label->text(), finished);
    QCOMPARE(label->size(), label->sizeHint());
    ui->show_offer({.version = "1.1.2.8", .installable = false});
    QCOMPARE(label->text(), note);
    QVERIFY(!ui->begin_update());  // a note starts nothing
    install_translation(QLocale("en"));
  }

  // No thread for the update: Label5 says so, and the next click tries again.
  void an_update_without_a_thread_says_why() {
    demo::VendorPages pages;
    VendorRig& r = rig(pages, "", home_.file("no-thread/zephyra"));
    fs::create_directories(home_.file("no-thread"));
    QVERIFY(r.started);
    r.check_version_to_its_end();
    QCOMPARE(r.form->Label5->text(), QString("Update to new version 1.1.2.8"));
    int starts = 0;
    r.form->start_thread = [&starts](const char*, std::function<void()>) {
      ++starts;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);
    QCOMPARE(r.form->Label5->text(), QString("Error try again."));
    QCOMPARE(r.form->Label5->toolTip(), QString("no thread could be started for the update"));
    QTest::mouseClick(r.form->Label5, Qt::LeftButton);
    QCOMPARE(starts, 2);
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::VendorWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "vendor_window_test.moc"

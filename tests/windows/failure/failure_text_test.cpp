// The window's words for each failure kind: English as the core words it, and the shipped German.
#include <QApplication>
#include <QtTest>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "Unit1/application.h"
#include "Unit1/download_list_delegate.h"
#include "Unit1/download_list_model.h"
#include "Unit1/failure_text.h"
#include "manager/retry_policy.h"
#include "qt/translation.h"
#include "support/temp_dir.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

namespace {

// Pairs a failure with the German text expected for it. No English text is stored, because
// mismatches() takes that from describe() for the same failure.
struct Row {
  Failure failure;
  // Where the words come from the transport or the system, this holds them untranslated, alone or
  // after a German prefix and a colon.
  QString german;
};

// A row per kind (and per errno the window words itself). The transport's words are libcurl's
// and the platform's, shown as they come; so is the system's text of an errno.
std::vector<Row> rows() {
  using K = FailureKind;
  // Fields a row doesn't name keep their defaults. Some kinds have several rows because other
  // fields change the wording: cut_short with a total of -1 expects "unbekannt vielen" in place of
  // a number, and a detail is expected after a colon. The row with 3000000000 of 4294967296 bytes
  // uses counts too large for a signed 32-bit integer, so a narrowed count would show up as wrong
  // text.
  return {
      {{}, ""},
      {{.kind = K::resource_changed}, "Quelle geändert: von Byte 0 an neu begonnen"},
      {{.kind = K::no_stream}, "keine Stream-Adresse"},
      {{.kind = K::unreachable}, "Server nicht erreichbar"},
      {{.kind = K::not_fetched}, "die Adresse ist weder http noch https: ein solches Schema wird nicht abgerufen"},
      {{.kind = K::network, .detail = "the server's name is unknown"}, "the server's name is unknown"},
      {{.kind = K::transport, .detail = "the proxy refused the connection"}, "the proxy refused the connection"},
      {{.kind = K::http_status, .http = 503}, "HTTP 503"},
      {{.kind = K::page_not_video}, "der Server schickte eine Seite statt des Videos"},
      {{.kind = K::wrong_part}, "der Server schickte einen anderen Teil des Videos als verlangt"},
      {{.kind = K::too_long, .total = 400000}, "der Server schickte mehr als die angekündigten 400000 Bytes"},
      {{.kind = K::cut_short, .received = 3000000000, .total = 4294967296},
       "Verbindung abgebrochen bei 3000000000 von 4294967296 Bytes"},
      {{.kind = K::cut_short, .received = 10, .total = -1, .detail = "the server stopped answering"},
       "Verbindung abgebrochen bei 10 von unbekannt vielen Bytes: the server stopped answering"},
      {{.kind = K::resume_unchecked}, "der Stream endete, bevor die fortgesetzten Bytes verglichen werden konnten"},
      {{.kind = K::file_in_use, .error = EWOULDBLOCK}, "Name belegt: ein anderer Download schreibt diese Datei"},
      {{.kind = K::disk_full, .error = ENOSPC}, "Datenträger voll"},
      {{.kind = K::disk_full, .error = EDQUOT}, "Speicherkontingent überschritten"},
      {{.kind = K::file_error, .error = ENOTDIR}, "der Speicherordner ist eine Datei"},
      {{.kind = K::file_error, .error = ENOENT}, "der Speicherordner fehlt"},
      {{.kind = K::file_error, .error = EACCES}, "keine Berechtigung, die Datei zu schreiben"},
      {{.kind = K::file_error, .error = EROFS}, "der Speicherordner ist schreibgeschützt"},
      {{.kind = K::file_error, .error = ELOOP}, "der Dateiname ist ein Link, dem nicht gefolgt wird"},
      {{.kind = K::file_error, .error = EINVAL}, "der Dateiname ist von etwas belegt, das keine Datei ist"},
      {{.kind = K::file_error, .error = EIO}, "Dateifehler: Input/output error"},
      {{.kind = K::sidecar}, "die Begleitdatei konnte nicht geschrieben werden"},
      {{.kind = K::file_changed}, "die Datei hat sich während des Downloads auf dem Datenträger geändert"},
      {{.kind = K::file_position}, "die Datei konnte nicht positioniert werden"},
      {{.kind = K::file_removed}, "die Datei wurde während des Downloads entfernt"},
      {{.kind = K::folder_lost, .error = EACCES}, "der Speicherordner kann nicht mehr gelesen werden: keine Berechtigung"},
      {{.kind = K::folder_lost, .error = ELOOP},
       "der Speicherordner ist nicht mehr erreichbar: Too many levels of symbolic links"},
      {{.kind = K::system_error}, "die Übertragung schlug fehl: kein Speicher frei oder ein Systemfehler"},
      {{.kind = K::key_unavailable, .http = 403}, "der Schlüssel kann nicht abgerufen werden: HTTP 403"},
      {{.kind = K::key_unavailable}, "der Schlüssel kann nicht abgerufen werden"},
      {{.kind = K::key_unavailable, .detail = "17 bytes, not 16"}, "der Schlüssel kann nicht abgerufen werden: 17 bytes, not 16"},
      {{.kind = K::key_mismatch}, "der Schlüssel entschlüsselt das Segment nicht"},
      {{.kind = K::join_failed, .detail = "no audio stream"}, "die Teile lassen sich nicht zusammenfügen: no audio stream"},
      {{.kind = K::http_status, .http = 404, .part = 4, .parts = 6}, "Segment 4 von 6: HTTP 404"},
  };
}

// The words that differ from what is expected, one line per row.
QStringList mismatches(bool german) {
  // Collects every difference instead of stopping at the first, so one run names all the wrong
  // rows. An empty list means that all match.
  QStringList wrong;
  for (const Row& row : rows()) {
    const QString english = QString::fromStdString(describe(row.failure));
    // The flag only picks the expected text and doesn't switch the language: the caller must have
    // installed the matching translation first.
    const QString expected = german ? row.german : english;
    const QString shown = failure_text(row.failure);
    // The English words label the row in both languages, so a wrong German text can still be
    // traced to its failure.
    if (shown != expected) wrong << QStringLiteral("'%1': shown '%2'").arg(english, shown);
  }
  return wrong;
}

}  // namespace

// Checks the failure texts directly and then as the download list's tool tip shows them. Both
// tests start in English and install German halfway.
class FailureTextTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this after each test function, even one that a failed check left early. The
  // translation would otherwise stay installed and the next test's English checks would meet
  // German words.
  void cleanup() { install_translation(QLocale(QLocale::English)); }

  void every_kind_has_words_in_english_and_german() {
    QVERIFY2(mismatches(false).isEmpty(), qPrintable(mismatches(false).join('\n')));
    // Stops here if German can't be installed, rather than reporting nearly every row as wrong.
    QVERIFY(install_translation(QLocale("de")));
    const QStringList wrong = mismatches(true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // A set, since kinds such as disk_full and file_error have more than one row and must count
    // once.
    std::set<FailureKind> kinds;
    for (const Row& row : rows()) kinds.insert(row.failure.kind);
    // Relies on join_failed being the last enumerator and on values running from 0 without gaps:
    // with 24 as its value, 25 different kinds are needed, the default failure's among them. A
    // kind added after it must take its place here.
    QCOMPARE(kinds.size(), static_cast<std::size_t>(FailureKind::join_failed) + 1);  // a row per kind
  }

  // The list's tool tip words a failed row in the user's language, from the item's kind.
  void the_tooltip_is_in_the_users_language() {
    testing::TempDir home;
    DownloadTable table;
    QCOMPARE(table.add_download("http://s/c", home.path(), "Clip", "mp4", "c", 0), AddResult::added);
    const auto item = table.at(0);
    item->status = Status::incomplete;
    // The errno matters as well as the kind: the rows above expect other words for disk_full with
    // EDQUOT.
    item->set_failure({.kind = FailureKind::disk_full, .error = ENOSPC});
    RetryPolicy retries(0);
    DownloadListModel rows(table, retries);
    // Called after the item has its status and failure, so that the model's row reflects them.
    rows.refresh();
    QCOMPARE(DownloadListDelegate::tooltip(rows.index(0)), QString("disk full"));
    QVERIFY(install_translation(QLocale("de")));
    // Neither the item nor the model is touched after the switch, so the words must be chosen when
    // the tool tip is asked for, not when the failure is set.
    QCOMPARE(DownloadListDelegate::tooltip(rows.index(0)), "Datenträger voll");
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::FailureTextTest test;
  // qExec returns the number of failed tests, so the process exits with 0 only if all pass.
  return QTest::qExec(&test, argc, argv);
}

#include "failure_text_test.moc"

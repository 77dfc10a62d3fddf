/*
 * Words a Failure in the user's language. of() is the way in: it takes the sentence for the kind
 * from kind() and puts the segment's number before it when the failure belongs to one. Kinds whose
 * words depend on further fields, such as an errno or an HTTP status, go through helpers of their
 * own. An empty result means there is nothing to say, and callers test for it.
 */
#include "Unit1/failure_text.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace zephyra {

namespace {

// The words of a file's errno; the system's own text after the ones we word.
class FailureText {
  Q_DECLARE_TR_FUNCTIONS(FailureText)

 public:
  static QString of(const Failure& f);

 private:
  static QString file_error(int error);
  static QString cut_short(const Failure& f);
  static QString key_unavailable(const Failure& f);
  static QString kind(const Failure& f);
};

// strerror() answers in the locale's encoding, hence fromLocal8Bit; the QString is a copy, so a
// later strerror() call can't change it.
QString system_words(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString FailureText::file_error(int error) {
  switch (error) {
    case ENOTDIR: return tr("the save folder is a file");
    case ENOENT: return tr("the save folder is missing");
    case EACCES:
    case EPERM: return tr("no permission to write the file");
    case EROFS: return tr("the save folder is read-only");
    case ELOOP: return tr("the file's name is a link, which is not followed");
    case EINVAL: return tr("the file's name is taken by something that is not a file");
    default: return tr("file error: %1").arg(system_words(error));
  }
}

QString FailureText::cut_short(const Failure& f) {
  // A negative total means the size is unknown, while 0 is a known one. With 500 received of 2000
  // this gives "connection cut at 500 of 2000 bytes", and the detail follows after a colon if
  // there is one.
  const QString cut = f.total >= 0 ? tr("connection cut at %1 of %2 bytes").arg(f.received).arg(f.total)
                                   : tr("connection cut at %1 of an unknown number of bytes").arg(f.received);
  // The transport's words stay as libcurl and the platform give them.
  return f.detail.empty() ? cut : cut + QStringLiteral(": ") + QString::fromStdString(f.detail);
}

QString FailureText::key_unavailable(const Failure& f) {
  // A status of 0 means there is no HTTP answer to name; any other status is told in place of the
  // detail.
  if (f.http != 0) return tr("the key can't be fetched: HTTP %1").arg(f.http);
  return f.detail.empty() ? tr("the key can't be fetched")
                          : tr("the key can't be fetched: %1").arg(QString::fromStdString(f.detail));
}

QString FailureText::of(const Failure& f) {
  const QString words = kind(f);
  // Parts count from 1, and 0 or less means no segment. Empty words are returned bare, since a
  // prefix would make them look like a reason and defeat the callers' isEmpty() test.
  if (f.part <= 0 || words.isEmpty()) return words;
  // Part 3 of 12 with status 404 reads "segment 3 of 12: HTTP 404". The words go in last, so a
  // "%1" inside a server's or system's text is not taken for a placeholder.
  return tr("segment %1 of %2: %3").arg(f.part).arg(f.parts).arg(words);
}

// No default: a kind added to the core and forgotten here fails the build (-Werror=switch).
QString FailureText::kind(const Failure& f) {
  switch (f.kind) {
    case FailureKind::none: return {};
    case FailureKind::resource_changed: return tr("resource changed: started again from byte 0");
    case FailureKind::no_stream: return tr("no stream address");
    case FailureKind::unreachable: return tr("could not reach the server");
    case FailureKind::not_fetched: return tr("the address is not http or https: its scheme is not one we fetch");
    // Both pass the detail on untranslated; when it is empty the result is too, and the segment
    // prefix is left out with it.
    case FailureKind::network:
    case FailureKind::transport: return QString::fromStdString(f.detail);
    case FailureKind::http_status: return tr("HTTP %1").arg(f.http);
    case FailureKind::page_not_video: return tr("the server sent a page instead of the video");
    case FailureKind::wrong_part: return tr("the server sent another part of the video than asked for");
    case FailureKind::too_long: return tr("the server sent more than the %1 bytes announced").arg(f.total);
    case FailureKind::cut_short: return cut_short(f);
    case FailureKind::resume_unchecked: return tr("the stream ended before the resumed bytes could be compared");
    case FailureKind::file_in_use: return tr("name taken: another download writes this file");
    // Both cases are one kind; only the errno tells a user's used-up quota from a full disk.
    case FailureKind::disk_full: return f.error == EDQUOT ? tr("disk quota exceeded") : tr("disk full");
    case FailureKind::file_error: return file_error(f.error);
    case FailureKind::sidecar: return tr("could not write the sidecar file");
    case FailureKind::file_changed: return tr("the file changed on disk as the download went on");
    case FailureKind::file_position: return tr("could not position the file");
    case FailureKind::file_removed: return tr("the file was removed while it downloaded");
    case FailureKind::folder_lost:
      return f.error == EACCES || f.error == EPERM
                 ? tr("the save folder can no longer be read: no permission")
                 : tr("the save folder can no longer be reached: %1").arg(system_words(f.error));
    case FailureKind::system_error: return tr("the transfer failed: out of memory or a system error");
    case FailureKind::key_unavailable: return key_unavailable(f);
    case FailureKind::key_mismatch: return tr("the key does not decrypt the segment");
    case FailureKind::join_failed: return tr("the parts can't be joined: %1").arg(QString::fromStdString(f.detail));
  }
  // An enum can hold a value outside its enumerators, and running off the end of a function that
  // returns a value is undefined behaviour; the empty text reads like FailureKind::none.
  return {};  // a number no kind names
}

}  // namespace

QString failure_text(const Failure& failure) { return FailureText::of(failure); }

}  // namespace zephyra

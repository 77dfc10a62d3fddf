#include "qt/trash_disposal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/files/files.h"
#include "platform/log/log.h"

namespace zephyra {

namespace {

// Qt 6.4 creates the home trash with a plain mkdir: a data folder not made yet would leave the
// file without a trash although the desktop would have one.
void make_data_home() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) QDir().mkpath(data);
}

// Qt 6.4 "succeeds" when it could establish no trash folder: the file lands in "files/" of the
// current folder, under a relative name. Such a move is undone and told as no trash.
bool undo_stray_move(const QString& original, const QString& in_trash) {
  const QFileInfo moved(in_trash);
  const QString info = moved.dir().filePath(QStringLiteral("../info/") + moved.fileName() +
                                            QStringLiteral(".trashinfo"));
  if (!QFile::rename(in_trash, original)) return false;
  QFile::remove(info);
  // Only the folders Qt made for it, and only when empty.
  QDir().rmdir(QFileInfo(info).absolutePath());
  QDir().rmdir(moved.absolutePath());
  return true;
}

}  // namespace

FileDisposal::Result TrashDisposal::dispose(const std::string& path) {
  const QString file = QString::fromStdString(path);
  make_data_home();
  QString in_trash;
  if (QFile::moveToTrash(file, &in_trash)) {
    if (QDir::isAbsolutePath(in_trash)) return Result::done;
    if (!undo_stray_move(file, in_trash)) {
      log::error("trash", path + " went to " + in_trash.toStdString() + " and can't be moved back");
      return Result::done;  // it is gone from its path, where the user can't restore it
    }
    return Result::no_trash;
  }
  // Still at its path: no trash takes it (another file system without one, no data folder).
  // A file that can't be deleted either is told as such when it is deleted for good.
  return files::exists(path) ? Result::no_trash : Result::done;
}

}  // namespace zephyra

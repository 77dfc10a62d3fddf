#include "qt/desktop_shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "platform/log/log.h"

namespace zephyra {

namespace {

QUrl url_of(const QString& target) {
  // A path is never read as a host name: "/home/me/a.mp4" and "clip.mp4" are files.
  if (QDir::isAbsolutePath(target)) return QUrl::fromLocalFile(target);
  if (target.contains(QStringLiteral("://"))) return QUrl(target);
  return QUrl::fromUserInput(target, QDir::currentPath());
}

void open_folder_of(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

bool DesktopShell::open(const std::string& target) {
  if (target.empty()) return false;
  if (QDesktopServices::openUrl(url_of(QString::fromStdString(target)))) return true;
  log::warn("shell", "no handler opened " + target);
  return false;
}

void DesktopShell::show_in_folder(const std::string& path) {
  const QString file = QString::fromStdString(path);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    open_folder_of(file);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()}
       << QString();  // no startup notification id
  // Not waited for: starting a file manager by bus activation can take seconds, and the UI
  // thread must not stall for it.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [file](QDBusPendingCallWatcher* finished) {
                     if (finished->isError()) open_folder_of(file);
                     finished->deleteLater();
                   });
}

}  // namespace zephyra

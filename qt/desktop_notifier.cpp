/*
 * Sends desktop notifications over D-Bus and runs a callback when the user picks an action.
 * notify() sends the call and returns at once; the service's reply brings the id under which the
 * actions are kept in shown_. The signals that listen() subscribes to look up that id: a picked
 * action runs its callback, a closed notification drops its entry.
 */
#include "qt/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace zephyra {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppId = QStringLiteral("org.talvik.Zephyra");

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent, QDBusConnection bus)
    : QObject(parent), bus_(std::move(bus)) {
  listen();
}

void DesktopNotifier::use_bus(QDBusConnection bus) {
  if (bus_.isConnected()) {
    // The arguments must match those in listen(), or the old bus would keep calling the slots.
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(action_invoked(uint, QString)));
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(closed(uint, uint)));
  }
  // The ids came from the service on the old bus; the same number on the new one means another
  // notification.
  shown_.clear();
  bus_ = std::move(bus);
  listen();
}

void DesktopNotifier::listen() {
  if (!bus_.isConnected()) return;
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(action_invoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(closed(uint, uint)));
}

void DesktopNotifier::notify(Notice notice) {
  ++asked_;
  if (!bus_.isConnected()) return;  // no session bus: silent, as the desktop's own programs are
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QStringList actions;
  for (const Action& action : notice.actions) actions << action.key << action.caption;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), kAppId);
  // Id 0 replaces no earlier notification and -1 leaves the timeout to the service; the casts fix
  // the D-Bus argument types.
  call << QStringLiteral("Zephyra") << uint(0) << kAppId << notice.summary << notice.body << actions
       << hints << int(-1);
  ++pending_;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  // The id is known only from the reply, so the actions travel in the lambda, which is mutable so
  // that they can be moved out.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, actions = std::move(notice.actions)](QDBusPendingCallWatcher* finished) mutable {
            --pending_;
            const QDBusPendingReply<uint> reply = *finished;
            // No service, or it failed: the notification is simply not shown.
            if (!reply.isError() && !actions.empty()) shown_[reply.value()] = std::move(actions);
            finished->deleteLater();
          });
}

void DesktopNotifier::action_invoked(uint id, const QString& key) {
  const auto shown = shown_.find(id);
  if (shown == shown_.end()) return;  // another program's notification, or one gone
  for (const Action& action : shown->second)
    if (action.key == key && action.run) {
      action.run();
      return;
    }
}

// Erasing an id that isn't in the map does nothing, so notifications without actions need no
// check.
void DesktopNotifier::closed(uint id, uint) { shown_.erase(id); }

}  // namespace zephyra

// Desktop notifications (org.freedesktop.Notifications on the session bus), with actions that
// call back when the user picks them. Every call is asynchronous, so the UI thread never waits
// for the bus; with no bus or no notification service nothing is shown and nothing is said.
// Use from the UI thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace zephyra {

class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  struct Action {
    QString key;      // sent back by the service when picked
    QString caption;  // what the user reads
    std::function<void()> run;
  };
  struct Notice {
    QString summary;
    QString body;
    std::vector<Action> actions;
  };

  explicit DesktopNotifier(QObject* parent = nullptr,
                           QDBusConnection bus = QDBusConnection::sessionBus());
  // Another bus from now on (tests give a private one, or none).
  void use_bus(QDBusConnection bus);

  void notify(Notice notice);
  // Notifications asked for, with a bus or without; those sent and not yet answered by the
  // service. For tests.
  int asked() const { return asked_; }
  int pending() const { return pending_; }

 private slots:
  void action_invoked(uint id, const QString& key);
  void closed(uint id, uint reason);

 private:
  void listen();

  QDBusConnection bus_;
  std::map<uint, std::vector<Action>> shown_;  // the actions of each notification still shown
  int asked_ = 0;
  int pending_ = 0;
};

}  // namespace zephyra

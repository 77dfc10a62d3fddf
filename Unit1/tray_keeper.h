// Closing the main window while downloads run: the question (Unit1/close_question.h) or the
// choice remembered in closeaction, and the icon in the desktop's tray that keeps the downloads
// going in the background. The icon is Qt's tray icon, which speaks the freedesktop
// StatusNotifierItem protocol over D-Bus where a watcher of such items runs; its tool tip tells
// the progress, a click on it (Activate) opens the window again, its menu opens it or quits.
// UI thread only.
#pragma once

#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "manager/app_state.h"
#include "manager/close_action.h"

namespace zephyra {

// "N downloading, P %" and "N waiting" under the program's name; "No downloads running" when
// nothing is.
QString tray_tool_tip(const DownloadsSummary& summary);

class TrayKeeper : public QObject {
  Q_OBJECT
 public:
  static constexpr int kProgressMs = 1000;  // how often the tool tip follows the downloads

  // `quit` ends the program as closing the window with nothing running does.
  TrayKeeper(QWidget& window, AppState& state, std::function<void()> quit);

  // Whether the window may close (the program ends, its transfers stopped to resume at the next
  // start): at once when nothing runs or the choice to stop is remembered; false when the
  // window went to the tray or the person cancelled.
  bool may_close();
  // The window back from the tray, the icon gone.
  void reopen();
  bool in_tray() const { return icon_ != nullptr && icon_->isVisible(); }
  QSystemTrayIcon* icon() const { return icon_; }

 protected:
  // The window shown again by other means (a second start's hand-over): the icon goes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void keep_in_tray();
  void show_progress();

  QWidget& window_;
  AppState& state_;
  std::function<void()> quit_;
  QSystemTrayIcon* icon_ = nullptr;  // made the first time the window goes to the tray
  QMenu* menu_ = nullptr;            // the icon's: open the window, quit
  QTimer* progress_ = nullptr;       // the tool tip's refresh while the icon shows
};

}  // namespace zephyra

#include "Unit1/window_place.h"

#include <QGuiApplication>
#include <QScreen>

#include "qt/form_place.h"

namespace zephyra {

std::optional<QRect> stored_window_place(const SettingsModel& settings) {
  const QRect place(settings.number(Setting::windowleft), settings.number(Setting::windowtop),
                    settings.number(Setting::windowwidth), settings.number(Setting::windowheight));
  if (place.width() <= 0 || place.height() <= 0) return std::nullopt;
  return place;
}

QRect restored_window_place(const QRect& stored, QSize least, const QRect& available) {
  return placed_inside(QRect(stored.topLeft(), stored.size().expandedTo(least)), available);
}

void store_window_place(SettingsModel& settings, const QWidget& window) {
  // A maximized window's own size is the screen's; the one it goes back to is kept.
  const bool maximized = window.isMaximized();
  const QRect place = maximized ? window.normalGeometry() : window.geometry();
  if (!place.isValid()) return;
  settings.set(Setting::windowleft, place.x());
  settings.set(Setting::windowtop, place.y());
  settings.set(Setting::windowwidth, place.width());
  settings.set(Setting::windowheight, place.height());
  settings.set(Setting::windowmaximized, maximized ? 1 : 0);
  settings.store({Setting::windowleft, Setting::windowtop, Setting::windowwidth, Setting::windowheight,
                  Setting::windowmaximized});
}

void restore_window_place(const SettingsModel& settings, QWidget& window) {
  const std::optional<QRect> stored = stored_window_place(settings);
  if (!stored) return;
  QScreen* screen = QGuiApplication::screenAt(stored->center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : *stored;
  window.setGeometry(restored_window_place(*stored, window.minimumSize(), available));
  if (settings.flag(Setting::windowmaximized)) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

}  // namespace zephyra

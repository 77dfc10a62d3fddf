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

namespace {

QRect available_around(const QRect& place) {
  QScreen* screen = QGuiApplication::screenAt(place.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : place;
}

// The window manager's frame around the inside, as the window has it now (before it moves).
QMargins frame_of(const QWidget& window) {
  const QRect inside = window.geometry(), frame = window.frameGeometry();
  return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
          frame.bottom() - inside.bottom()};
}

}  // namespace

void restore_window_place(const SettingsModel& settings, QWidget& window) {
  const std::optional<QRect> stored = stored_window_place(settings);
  const QRect wanted = stored.value_or(window.geometry());
  // The frame, title bar and all, inside the screen's free area: the written place is the
  // inside's, and where it had to move to fit, the title bar lay above the screen.
  const QRect area = available_around(wanted).marginsRemoved(frame_of(window));
  const QRect placed = restored_window_place(wanted, window.minimumSize(), area);
  if (placed != window.geometry()) window.setGeometry(placed);
  if (stored && settings.flag(Setting::windowmaximized))
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

}  // namespace zephyra

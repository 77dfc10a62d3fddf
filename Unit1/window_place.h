// The main window's place and size kept for the next start: stored at its close in windowleft,
// windowtop, windowwidth, windowheight and windowmaximized (its size before it was maximized,
// with the flag), and taken again once the settings are loaded, moved inside the screen.
#pragma once

#include <QRect>
#include <QWidget>

#include <optional>

#include "manager/settings_model.h"

namespace zephyra {

// The stored place, none while nothing is stored (a width of 0: the written place holds).
std::optional<QRect> stored_window_place(const SettingsModel& settings);
// Where a window stored at `stored` goes on a screen whose free area is `available`: inside
// it, and no smaller than `least`.
QRect restored_window_place(const QRect& stored, QSize least, const QRect& available);

// Sets the five settings from the window as it is and stores them on the store's thread.
void store_window_place(SettingsModel& settings, const QWidget& window);
// Places and sizes the window as stored (maximized when it was), on the screen that holds the
// stored place or else the primary one; then, stored or not, moves it so its frame (the window
// manager's title bar too) is inside the screen's free area, smaller where it must be.
void restore_window_place(const SettingsModel& settings, QWidget& window);

}  // namespace zephyra

/*
 * Applies written layouts to widgets and windows. place_widget() names and sizes one widget, while
 * place_window() picks a screen, has placed_inside() fit the rectangle to its free area and then
 * moves the window there. set_tab_order() chains widgets for the Tab key.
 */
#include "qt/form_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <algorithm>

namespace zephyra {

void place_widget(QWidget& widget, const char* name, const QRect& geometry,
                  const std::optional<QFont>& font) {
  widget.setObjectName(QString::fromLatin1(name));
  if (font) widget.setFont(*font);
  widget.setGeometry(geometry);
}

void place_widget(QWidget& widget, const char* name, QPoint at, const std::optional<QFont>& font) {
  widget.setObjectName(QString::fromLatin1(name));
  if (font) widget.setFont(*font);  // before the size, which the font decides
  widget.move(at);
  widget.adjustSize();
}

QRect placed_inside(const QRect& written, const QRect& available) {
  if (!available.isValid() || available.contains(written)) return written;
  // Bounding the size first keeps the upper limits below from falling under the lower ones, which
  // std::clamp requires. In a 1600x1000 area at (0, 0), a 400x300 window written at (1500, 900)
  // goes to (1200, 700).
  QRect placed(written.topLeft(), written.size().boundedTo(available.size()));
  placed.moveTo(std::clamp(written.x(), available.x(), available.x() + available.width() - placed.width()),
                std::clamp(written.y(), available.y(), available.y() + available.height() - placed.height()));
  return placed;
}

void place_window(QWidget& window, const QRect& written, Corner corner) {
  QScreen* screen = QGuiApplication::screenAt(written.topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect placed = screen ? placed_inside(written, screen->availableGeometry()) : written;
  window.resize(placed.size());
  // A fixed size the area can't hold keeps its size, under the area's top-left corner.
  if (corner == Corner::frame || window.size() != placed.size()) window.move(placed.topLeft());
  else window.setGeometry(placed);
}

void set_tab_order(std::initializer_list<QWidget*> order) {
  QWidget* previous = nullptr;
  for (QWidget* widget : order) {
    // Qt links two widgets per call, so the pairs are set from first to last.
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

}  // namespace zephyra

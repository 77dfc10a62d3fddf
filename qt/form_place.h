// Puts a window's widgets where its written layout says: one call per widget gives its name, its
// place and its own font, so a layout reads as the list of its widgets.
#pragma once

#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <initializer_list>
#include <optional>

namespace zephyra {

// Names the widget and sets its font, when it has one of its own, then its geometry.
void place_widget(QWidget& widget, const char* name, const QRect& geometry,
                  const std::optional<QFont>& font);
// The same for a widget sized to its caption: its top-left corner, its size from its font.
void place_widget(QWidget& widget, const char* name, QPoint at, const std::optional<QFont>& font);

template <typename Widget>
Widget* place(Widget* widget, const char* name, const QRect& geometry,
              const std::optional<QFont>& font = std::nullopt) {
  place_widget(*widget, name, geometry, font);
  return widget;
}

template <typename Widget>
Widget* place(Widget* widget, const char* name, QPoint at,
              const std::optional<QFont>& font = std::nullopt) {
  place_widget(*widget, name, at, font);
  return widget;
}

// White text (captions on the highlight colour); returns the widget.
template <typename Widget>
Widget* white_text(Widget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  widget->setPalette(palette);
  return widget;
}

// Where a window of the written rectangle goes on a screen whose free area (less panels and
// docks) is `available`: the written place when the window fits there, else moved the least
// distance that brings it inside, made smaller first where it is wider or taller than the area.
QRect placed_inside(const QRect& written, const QRect& available);
// Gives the window the written geometry, moved inside the available area of the screen that
// holds the written place (the primary screen when none does). At a scale factor of 2 the
// written place of a 1600x1000 screen's window would reach below its bottom. `Corner` says
// whether the written top-left corner is the frame's (QWidget::move) or the inside's
// (QWidget::setGeometry), as each window has always been placed.
enum class Corner { frame, inside };
void place_window(QWidget& window, const QRect& written, Corner corner);

// Tab moves through the widgets in the order given.
void set_tab_order(std::initializer_list<QWidget*> order);

}  // namespace zephyra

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

// Tab moves through the widgets in the order given.
void set_tab_order(std::initializer_list<QWidget*> order);

}  // namespace zephyra

// How the forms' fonts and colours map onto Qt: "MS Sans Serif" at a pixel height falls back to
// the system sans, clMenuHighlight is the palette's highlight colour.
#pragma once

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace zephyra {

QFont form_font(int pixels, bool bold = false, bool underline = false);
// Fills the widget's background with the palette colour of `role` (Highlight for clMenuHighlight).
void fill_background(QWidget* widget, QPalette::ColorRole role);

}  // namespace zephyra

// How the forms' fonts and colours map onto Qt. The layouts are written for "MS Sans Serif", a
// narrow face this desktop lacks; it maps to a free face of near-equal width, so every caption
// fits the place its layout gives it. clMenuHighlight is the palette's highlight colour.
#pragma once

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace zephyra {

// The written face at a pixel height; maps the written faces first (once per process).
QFont form_font(int pixels, bool bold = false, bool underline = false);
// Maps each face the layouts name to its free stand-in through Qt's font substitution.
// Idempotent; form_font calls it, so windows need nothing else.
void map_form_faces();
// Fills the widget's background with the palette colour of `role` (Highlight for clMenuHighlight).
void fill_background(QWidget* widget, QPalette::ColorRole role);

}  // namespace zephyra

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

// The contrast of two colours as WCAG measures it, from 1 (equal) to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b);
// `fill` made lighter or darker, whichever leaves `behind` first, until the two reach `ratio`
// (at most black or white); unchanged when they already do. For a system colour drawn on
// another system colour, which a dark palette may bring close together.
QColor distinct_from(const QColor& fill, const QColor& behind, double ratio);
// The progress bar's fill (Highlight) kept visible against its groove (Base) at 3:1.
void keep_fill_visible(QWidget* bar);

}  // namespace zephyra

#include "qt/form_style.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zephyra {

void map_form_faces() {
  static std::once_flag mapped;
  std::call_once(mapped, [] {
    // Measured at 11 pixels, "Execute file after download" is 132 px in Liberation Sans (Arimo
    // has the same metrics) against 150 px in DejaVu Sans, the usual default sans: the metric
    // faces keep the captions inside the widths written for the original face.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
  });
}

QFont form_font(int pixels, bool bold, bool underline) {
  map_form_faces();
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);  // without the free faces, the system sans at least
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

void fill_background(QWidget* widget, QPalette::ColorRole role) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, palette.color(role));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

namespace {

double channel(double value) {
  return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

// `from` moved a step `t` (0..1) of the way to `to`.
QColor blend(const QColor& from, const QColor& to, double t) {
  const auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                          static_cast<float>(mix(from.greenF(), to.greenF())),
                          static_cast<float>(mix(from.blueF(), to.blueF())));
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor distinct_from(const QColor& fill, const QColor& behind, double ratio) {
  if (contrast_ratio(fill, behind) >= ratio) return fill;
  // Away from the background: towards white on a dark one, towards black on a light one.
  const QColor end = luminance(behind) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
  for (int step = 1; step <= 20; ++step) {
    const QColor moved = blend(fill, end, step / 20.0);
    if (contrast_ratio(moved, behind) >= ratio) return moved;
  }
  return end;
}

void keep_fill_visible(QWidget* bar) {
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Highlight,
                   distinct_from(palette.color(QPalette::Highlight), palette.color(QPalette::Base), 3.0));
  bar->setPalette(palette);
}

}  // namespace zephyra

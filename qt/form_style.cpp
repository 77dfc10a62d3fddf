#include "qt/form_style.h"

#include <QStringList>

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

}  // namespace zephyra

#include "platform/qt/form_style.h"

namespace zephyra {

QFont form_font(int pixels, bool bold, bool underline) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);  // the font is missing here: fontconfig picks the sans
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

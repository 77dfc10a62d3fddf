#include "qt/form_place.h"

#include <QString>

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

void set_tab_order(std::initializer_list<QWidget*> order) {
  QWidget* previous = nullptr;
  for (QWidget* widget : order) {
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

}  // namespace zephyra

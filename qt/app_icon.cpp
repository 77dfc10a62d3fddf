/*
 * Loads the program icon at three embedded sizes, so Qt can pick by size.
 */
#include "qt/app_icon.h"

namespace zephyra {

QIcon application_icon() {
  QIcon icon;
  for (const int size : {32, 64, 256})
    icon.addFile(QStringLiteral(":/icons/org.talvik.Zephyra-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace zephyra

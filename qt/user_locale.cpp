/*
 * Asks the default QLocale on each call; nothing is cached.
 */
#include "qt/user_locale.h"

#include <QLocale>

namespace zephyra {

std::string user_decimal_point() { return QLocale().decimalPoint().toStdString(); }

}  // namespace zephyra

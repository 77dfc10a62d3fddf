// The program's icon for its windows (the task bar and the window switcher show it): the
// desktop entry's icon, rendered to PNG (desktop/icons/, made from desktop/org.talvik.Zephyra.svg
// with rsvg-convert) and built in, so no SVG plug-in or installed theme is needed.
#pragma once

#include <QIcon>

namespace zephyra {

QIcon application_icon();

}  // namespace zephyra

#include "Unit1/application.h"

#include "platform/log/log.h"
#include "qt/app_icon.h"
#include "qt/popup_accessibility.h"

namespace zephyra {

ZephyraApplication::ZephyraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The name shown on the task bar. No display name: Qt would append one to every window title,
  // and the titles are exactly the captions.
  setApplicationName("Zephyra");
  // The installed .desktop entry: Wayland's app id. On X11 the window's WM_CLASS is
  // "zephyra", "Zephyra" (the program's name, then the application name), which the entry's
  // StartupWMClass names, so the task bar finds the entry either way.
  setDesktopFileName("org.talvik.Zephyra");
  setWindowIcon(application_icon());
  list_open_popup_menus();  // the list's menu, for a screen reader
}

bool ZephyraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    my_except(std::current_exception());
    return false;
  }
}

void my_except(std::exception_ptr escaped) {
  // Silent for the user, as ever; recorded for whoever looks.
  log::swallowed("event handler", escaped, log::Level::error);
}

}  // namespace zephyra

#include "Unit1/application.h"

#include "platform/log.h"

namespace zephyra {

ZephyraApplication::ZephyraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The name shown on the task bar. No display name: Qt would append one to every window title,
  // and the titles are exactly the captions.
  setApplicationName("Zephyra");
  setDesktopFileName("org.talvik.Zephyra");  // the installed .desktop entry, for the task bar's icon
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

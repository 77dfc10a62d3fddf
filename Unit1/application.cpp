#include "Unit1/application.h"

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

void my_except(std::exception_ptr) {}

}  // namespace zephyra

#include "Unit1/application.h"

namespace zephyra {

ZephyraApplication::ZephyraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Zephyra");
  setApplicationDisplayName("Zephyra");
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

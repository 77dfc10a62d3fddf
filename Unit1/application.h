// The application object. An exception that escapes any event handler is dropped here (my_except)
// and the window stays usable.
#pragma once

#include <QApplication>

#include <exception>

namespace zephyra {

class ZephyraApplication : public QApplication {
 public:
  ZephyraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Drops what escaped a handler: no message, only a line in the log.
void my_except(std::exception_ptr escaped);

}  // namespace zephyra

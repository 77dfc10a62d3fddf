// The note under the list when the queue can't be stored: downloads go on, but a restart won't
// bring them back. It is a label, not a message box: nothing waits for the user.
#include <QCoreApplication>
#include <QPointer>

#include "Unit1/Unit1.h"

namespace zephyra {

void TForm1::watch_queue_saves() {
  // The saver tells on whichever thread saved; the label is reached on the UI thread only, and
  // only while it still exists.
  state_.queue.set_notice([note = QPointer<TForm1>(this)](const std::string& reason) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // the program is ending
    QMetaObject::invokeMethod(
        app,
        [note, reason] {
          if (note) note->show_queue_note(reason);
        },
        Qt::QueuedConnection);
  });
}

void TForm1::show_queue_note(const std::string& reason) {
  const QString why = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
  Label6->setToolTip(why);
  Label6->setAccessibleDescription(why);
  Label6->show();
}

}  // namespace zephyra

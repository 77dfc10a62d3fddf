/*
 * Runs work on the application object's thread, either directly or through its event queue.
 */
#include "qt/ui_post.h"

#include <QCoreApplication>
#include <QThread>

namespace zephyra {

bool on_ui_thread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void post_to_ui(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // the program is ending
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void run_on_ui(std::function<void()> work) {
  // On the UI thread `work` runs before this returns, ahead of anything still queued.
  if (on_ui_thread())
    work();
  else
    post_to_ui(std::move(work));
}

}  // namespace zephyra

// The note under the list (Label6) when the queue can't be stored (downloads go on, but a
// restart won't bring them back), or when a damaged settings store was set aside and fresh
// settings are used. A label, not a message box: nothing waits for the user. Told on any
// thread, shown on the UI thread while the label exists.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include <string>

#include "manager/queue_saver.h"
#include "platform/store/store_damage.h"

namespace zephyra {

// Label6's caption; the reason is its tool tip.
inline constexpr const char* kQueueNoteCaption =
    QT_TRANSLATE_NOOP("zephyra::TForm1", "The queue can't be stored; it won't be restored");
// Label6's caption once a damaged settings store was set aside; where it is kept is its tool tip.
inline constexpr const char* kStoreNoteCaption =
    QT_TRANSLATE_NOOP("zephyra::TForm1", "The settings were damaged; fresh ones are used");

class QueueNote {
  // The texts keep the window's class in the translations, where they were first written.
  Q_DECLARE_TR_FUNCTIONS(zephyra::TForm1)

 public:
  // Listens to the queue's first failed save and to the store being set aside, from now on
  // (and at once for a store set aside before).
  QueueNote(QLabel& label, QueueSaver& queue);

  static void show_queue_note(QLabel& label, const std::string& reason);
  static void show_store_note(QLabel& label, const store_damage::SetAside& set_aside);

 private:
  store_damage::Watch damage_watch_;
};

}  // namespace zephyra

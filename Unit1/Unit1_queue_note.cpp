// The note under the list when the queue can't be stored (downloads go on, but a restart won't
// bring them back), or when a damaged settings store was set aside and fresh settings are used.
// It is a label, not a message box: nothing waits for the user.
#include <QPointer>

#include "Unit1/Unit1.h"

namespace zephyra {

void TForm1::watch_queue_saves() {
  // The saver tells on whichever thread saved.
  state_.queue.set_notice([form = QPointer<TForm1>(this)](const std::string& reason) {
    post_to_window(form, [reason](TForm1& window) { window.show_queue_note(reason); });
  });
}

void TForm1::watch_store_damage() {
  // Told on the thread that set the store aside, or here at once for a store set aside before.
  damage_watch_ = store_damage::watch(
      [form = QPointer<TForm1>(this)](const store_damage::SetAside& set_aside) {
        post_to_window(form, [set_aside](TForm1& window) { window.show_store_note(set_aside); });
      });
}

void TForm1::show_queue_note(const std::string& reason) {
  show_note(tr(kQueueNoteCaption), QString::fromStdString(reason));
}

void TForm1::show_store_note(const store_damage::SetAside& set_aside) {
  show_note(tr(kStoreNoteCaption),
            tr("%1 was damaged (%2); it is kept as %3")
                .arg(QString::fromStdString(set_aside.file), QString::fromStdString(set_aside.reason),
                     QString::fromStdString(set_aside.kept_as)));
}

void TForm1::show_note(const QString& caption, const QString& why) {
  Label6->setText(caption);
  Label6->adjustSize();
  Label6->setToolTip(why);
  Label6->setAccessibleDescription(why);
  Label6->show();
}

}  // namespace zephyra

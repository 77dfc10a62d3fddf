#include "Unit1/queue_note.h"

#include "qt/ui_post.h"

namespace zephyra {
namespace {

void show_note(QLabel& label, const QString& caption, const QString& why) {
  label.setText(caption);
  label.adjustSize();
  label.setToolTip(why);
  label.setAccessibleDescription(why);
  label.show();
}

}  // namespace

QueueNote::QueueNote(QLabel& label, QueueSaver& queue) {
  // The saver tells on whichever thread saved; the queue outlives the window.
  queue.set_notice([shown = QPointer<QLabel>(&label)](const std::string& reason) {
    post_to_ui<QLabel>(shown, [reason](QLabel& note) { show_queue_note(note, reason); });
  });
  // Told on the thread that set the store aside, or here at once for a store set aside before.
  damage_watch_ = store_damage::watch([shown = QPointer<QLabel>(&label)](const store_damage::SetAside& set_aside) {
    post_to_ui<QLabel>(shown, [set_aside](QLabel& note) { show_store_note(note, set_aside); });
  });
}

void QueueNote::show_queue_note(QLabel& label, const std::string& reason) {
  show_note(label, tr(kQueueNoteCaption), QString::fromStdString(reason));
}

void QueueNote::show_store_note(QLabel& label, const store_damage::SetAside& set_aside) {
  show_note(label, tr(kStoreNoteCaption),
            tr("%1 was damaged (%2); it is kept as %3")
                .arg(QString::fromStdString(set_aside.file), QString::fromStdString(set_aside.reason),
                     QString::fromStdString(set_aside.kept_as)));
}

}  // namespace zephyra

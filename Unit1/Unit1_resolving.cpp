// The note beside Download (Label7): "resolving..." while any resolution runs (a typed address,
// picked videos, the restored queue), and why one failed or what it left out for several seconds
// after it ended. A label, not a message box: nothing waits for the user, and a screen reader
// reads it as it changes.
#include <QCoreApplication>
#include <QPointer>

#include "Unit1/Unit1.h"
#include "qt/form_place.h"
#include "qt/form_style.h"

namespace zephyra {

void TForm1::post_to_window(QPointer<TForm1> form, std::function<void(TForm1&)> step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // the program is ending
  QMetaObject::invokeMethod(
      app,
      [form, step = std::move(step)] {
        if (form) step(*form);
      },
      Qt::QueuedConnection);
}

void TForm1::build_resolution_note() {
  // Right of the Download button, left of "settings"; two lines of the panel's small text.
  Label7 = place(white_text(new QLabel(Panel1)), "Label7", {145, 152, 200, 33}, form_font(11));
  Label7->setWordWrap(true);
  Label7->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label7->setAccessibleName(tr("Download status"));
  Label7->hide();
  reason_shown_ = new QTimer(this);
  reason_shown_->setSingleShot(true);
  reason_shown_->setInterval(kReasonShownMs);
  connect(reason_shown_, &QTimer::timeout, this, [this] { show_resolution_note(); });
  // Picked videos and the restored queue are told one by one on their walking thread.
  state_.resolver.on_resolved = [form = QPointer<TForm1>(this), posted = step_posted_](
                                    const std::string& address, const Resolution& result) {
    // A queued video starts at once when a place is free, not at the next tick.
    if (result.outcome == Resolution::Outcome::queued) request_scheduler_step(form, posted);
    if (!result.failed()) return;
    post_to_window(form, [address, reason = result.reason](TForm1& window) {
      window.show_resolution_failure(address, reason);
    });
  };
}

void TForm1::resolution_ended(const std::string& address, const Resolution& result) {
  --downloads_resolving_;
  if (result.outcome == Resolution::Outcome::queued) scheduler_step();
  if (result.outcome == Resolution::Outcome::already_downloaded && result.downloaded)
    show_already_downloaded(address, *result.downloaded);
  else if (result.failed())
    show_resolution_failure(address, result.reason);
  else if (!result.note.empty())
    show_resolution_failure(address, result.note);  // what it left out: a listing's far videos
  else
    show_resolution_note();
}

void TForm1::show_resolution_failure(const std::string& address, const std::string& reason) {
  const QString why = QString::fromUtf8(reason.empty() ? "failed" : reason.c_str());
  hide_again_offer();
  Label7->setText(why);
  Label7->setToolTip(QString::fromUtf8(address.c_str()) + QStringLiteral(": ") + why);
  Label7->show();
  reason_shown_->start();
}

void TForm1::show_resolution_note() {
  if (reason_shown_->isActive()) return;
  hide_again_offer();
  if (downloads_resolving_ > 0 || state_.resolving.load() > 0) {
    const QString resolving = tr("resolving...");
    if (Label7->text() != resolving) {
      Label7->setText(resolving);
      Label7->setToolTip(QString());
    }
    Label7->show();
  } else {
    Label7->hide();
  }
}

}  // namespace zephyra

/*
 * Draws a white frame around whichever watched control has the focus. An event filter on the
 * controls sees the focus arrive and calls surround(), which moves one shared frame widget to that
 * control. Moves and resizes of the marked control take the same path, and losing the focus or
 * being hidden hides the frame.
 */
#include "qt/focus_ring.h"

#include <QEvent>
#include <QPainter>

namespace zephyra {

namespace {

// Paints only its border, so what lies under its middle stays visible; clicks pass through it.
class RingFrame final : public QWidget {
 public:
  RingFrame() {
    setObjectName(QStringLiteral("focus_ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect r = rect();
    const int w = FocusRing::kWidth;
    for (const QRect& side : {QRect(0, 0, r.width(), w), QRect(0, r.height() - w, r.width(), w),
                              QRect(0, 0, w, r.height()), QRect(r.width() - w, 0, w, r.height())})
      painter.fillRect(side, Qt::white);
  }
};

}  // namespace

FocusRing::FocusRing(std::initializer_list<QWidget*> controls, QObject* parent)
    : QObject(parent) {
  for (QWidget* control : controls) control->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  auto* control = qobject_cast<QWidget*>(watched);
  if (control == nullptr) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      surround(*control);
      break;
    case QEvent::FocusOut:
    case QEvent::Hide:
      // Only the marked control may hide the ring; another watched control being hidden leaves it
      // alone.
      if (ring_ && marked_ == control) {
        ring_->hide();
        marked_ = nullptr;
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (marked_ == control) surround(*control);
      break;
    default:
      break;
  }
  return false;
}

void FocusRing::surround(QWidget& control) {
  QWidget* parent = control.parentWidget();
  if (parent == nullptr) return;
  // The first ring belongs to the widget tree, which outlives this watcher.
  if (!ring_) ring_ = new RingFrame;
  // setParent() hides the widget, so the show() below is needed whenever the ring changes parent.
  if (ring_->parentWidget() != parent) ring_->setParent(parent);
  const int w = kWidth;
  // A 100x30 control at (10, 10) gets a 104x34 ring at (8, 8).
  ring_->setGeometry(control.geometry().adjusted(-w, -w, w, w));
  ring_->raise();
  ring_->show();
  marked_ = &control;
}

}  // namespace zephyra

// A focus mark that shows on the highlight-coloured panels, where the style's own focus drawing
// is lost against the blue: a white frame just outside the control that has the focus.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

namespace zephyra {

class FocusRing : public QObject {
  Q_OBJECT
 public:
  static constexpr int kWidth = 2;  // pixels, drawn outside the control's own rectangle

  // Marks each of `controls` while it has the focus. The ring is a sibling of the focused control
  // drawn above it; `parent` (the form) owns this watcher.
  FocusRing(std::initializer_list<QWidget*> controls, QObject* parent);

  // The frame widget, visible while a watched control has the focus.
  QWidget* ring() const { return ring_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void surround(QWidget& control);

  // UI thread only.
  QPointer<QWidget> ring_;    // owned by the parent of the control it last surrounded
  QPointer<QWidget> marked_;  // the control the ring surrounds now, if any
};

}  // namespace zephyra

// The question closing the main window asks while downloads run: stop them, keep downloading in
// the background (only where the desktop has a tray) or cancel, with a box to remember the
// choice. UI thread only.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include "manager/close_action.h"

namespace zephyra {

struct CloseQuestionAnswer {
  CloseAnswer answer = CloseAnswer::cancel;
  bool remember = false;  // the box was ticked (never for cancel)
};

class CloseQuestion {
  Q_DECLARE_TR_FUNCTIONS(zephyra::TForm1)

 public:
  // Modal over `parent` until answered; Escape and the box's close button cancel. Its buttons
  // are named "stop", "keep" and "cancel", its box "remember", for tests and screen readers.
  static CloseQuestionAnswer ask(QWidget* parent, bool offer_tray);
};

}  // namespace zephyra

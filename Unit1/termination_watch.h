// SIGTERM and SIGINT end the window's program as closing its window does: the handler's pipe is
// read on the UI thread, which then runs `on_signal`. Without it the signal killed the program,
// and a "Save to:" folder still waiting to be stored was lost.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

#include "platform/program/termination_signals.h"

namespace zephyra {

class TForm1;

class TerminationWatch {
 public:
  // Watches while it lives; a watch that can't be set up leaves the signals' default action.
  explicit TerminationWatch(std::function<void()> on_signal);
  bool watching() const { return signals_ != nullptr; }

 private:
  std::unique_ptr<TerminationSignals> signals_;
  std::unique_ptr<QSocketNotifier> notifier_;  // after signals_: it goes first
};

// What a signal does to the program: the main window closes (storing what it holds pending) and
// the event loop ends, so main's own end runs.
void end_program(TForm1& form1);

}  // namespace zephyra

#include "Unit1/termination_watch.h"

#include <QCoreApplication>

#include "Unit1/Unit1.h"

namespace zephyra {

TerminationWatch::TerminationWatch(std::function<void()> on_signal) : signals_(TerminationSignals::install()) {
  if (!signals_) return;
  notifier_ = std::make_unique<QSocketNotifier>(signals_->descriptor(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this, on_signal = std::move(on_signal)] {
                     if (signals_->take() && on_signal) on_signal();
                   });
}

void end_program(TForm1& form1) {
  form1.close();
  QCoreApplication::quit();
}

}  // namespace zephyra

// The main window's display tick timed as its own timer runs it: Timer1's timeout calls the tick
// through here, every 300 ms between the event loop's other work, rather than back to back.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <vector>

#include "Unit1/Unit1.h"

namespace zephyra::bench {

class TickTimes {
 public:
  // Takes Timer1's timeout over for the form's life; the ticks are timed from `start()` on.
  explicit TickTimes(TForm1& form) {
    QObject::disconnect(form.Timer1, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(form.Timer1, &QTimer::timeout, &form, [this, &form] {
      QElapsedTimer tick;
      tick.start();
      const double cpu_before = thread_cpu_ms();
      form.Timer1Timer();
      if (!timing_) return;
      ms_.push_back(static_cast<double>(tick.nsecsElapsed()) / 1e6);
      cpu_ms_ += thread_cpu_ms() - cpu_before;
    });
  }
  void start() { timing_ = true; }
  void stop() { timing_ = false; }

  std::size_t count() const { return ms_.size(); }
  double mean() const {
    double sum = 0;
    for (double t : ms_) sum += t;
    return ms_.empty() ? 0 : sum / static_cast<double>(ms_.size());
  }
  double percentile(int p) const {
    if (ms_.empty()) return 0;
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, sorted.size() * static_cast<std::size_t>(p) / 100)];
  }
  // The UI thread's own CPU in a tick, on average: the rest of its time it waited for a core.
  double cpu_mean() const { return ms_.empty() ? 0 : cpu_ms_ / static_cast<double>(ms_.size()); }
  double max() const { return ms_.empty() ? 0 : *std::max_element(ms_.begin(), ms_.end()); }

 private:
  static double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }

  bool timing_ = false;
  double cpu_ms_ = 0;
  std::vector<double> ms_;
};

}  // namespace zephyra::bench

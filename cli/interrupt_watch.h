// Ctrl-C and SIGTERM, taken by a thread of their own rather than by a signal handler, so that
// the work done on a signal (stopping transfers, closing requests) may take locks.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace zephyra::cli {

class InterruptWatch {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread started from it
  // later: construct it first in main, before any thread exists. On a signal the watching thread
  // raises `interrupted`, runs the stop hook, then closes every open request of the process, so
  // that a resolution waiting on a slow page returns at once.
  explicit InterruptWatch(std::atomic<bool>& interrupted);
  ~InterruptWatch();  // ends the watching thread
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  std::atomic<bool>& interrupted_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

// What must stop before the requests are closed: the transfers, which would otherwise read a
// closed request as the end of their stream. Runs on the watching thread; an empty hook clears
// it. Set and cleared by the code that owns what the hook touches.
void set_stop_hook(std::function<void()> hook);

}  // namespace zephyra::cli

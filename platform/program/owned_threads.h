// The one way the core starts a thread: an owner whose threads never outlive it. Each thread's
// work runs with its exception caught and logged at its top; the owner's end tells the threads
// that can be stopped to stop and joins every one, so nothing they use has to outlive the owner.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zephyra {

class OwnedThreads {
 public:
  OwnedThreads() = default;
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;
  ~OwnedThreads() { end(); }

  // Runs `work` on a thread of its own; what escapes it is logged as `what`'s. `stop`, when
  // given, is told at the end while the work still runs, from the ending thread. False when no
  // thread can start, or the owner has ended: the work never runs.
  bool start(std::string what, std::function<void()> work, std::function<void()> stop = {});

  // Tells the stops of the threads still running, then joins every thread; later starts are
  // refused. Once is enough; again does nothing. Not from one of its own threads' work.
  void end();

  // Threads whose work has not returned yet.
  std::size_t running() const;

 private:
  struct Owned {
    std::thread thread;
    std::function<void()> stop;
    std::shared_ptr<std::atomic<bool>> done;  // raised by the thread as its work returns
  };
  void reap();  // joins the threads whose work returned; under mutex_

  // Taken last: under it only a thread is made or joined at its end, never a work or a stop
  // run (a caller may hold its own lock when it starts a thread, as the session's starter does).
  mutable std::mutex mutex_;
  std::list<Owned> threads_;  // mutex_
  bool ended_ = false;        // mutex_
};

}  // namespace zephyra

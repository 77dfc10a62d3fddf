/*
 * Takes SIGINT and SIGTERM on a thread of its own, which for each raises the flag, runs the stop
 * hook and closes the open requests, in that order. The destructor wakes the same thread with a
 * SIGTERM to end it.
 */
#include "cli/interrupt_watch.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>

#include "platform/net/inet.h"
#include "platform/log/log.h"

namespace zephyra::cli {
namespace {

std::mutex hook_mutex;
std::function<void()> stop_hook;  // hook_mutex

sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void run_stop_hook() {
  // Held during the call, so set_stop_hook waits for a running hook to finish; the hook must not
  // call it.
  std::lock_guard lock(hook_mutex);
  if (!stop_hook) return;
  try {
    stop_hook();
  } catch (...) {
    log::swallowed("interrupt: closing the requests");
    // The requests are closed all the same.
  }
}

}  // namespace

InterruptWatch::InterruptWatch(std::atomic<bool>& interrupted) : interrupted_(interrupted) {
  const sigset_t set = watched_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] {
    const sigset_t set = watched_signals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (ending_.load()) return;
      interrupted_.store(true);
      run_stop_hook();
      inet::close_all();
    }
  });
}

InterruptWatch::~InterruptWatch() {
  // Set before the signal, so the woken thread returns without raising interrupted_.
  ending_.store(true);
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void set_stop_hook(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  stop_hook = std::move(hook);
}

}  // namespace zephyra::cli

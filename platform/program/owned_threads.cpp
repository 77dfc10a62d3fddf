#include "platform/program/owned_threads.h"

#include <utility>
#include <vector>

#include "platform/log/log.h"

namespace zephyra {

bool OwnedThreads::start(std::string what, std::function<void()> work, std::function<void()> stop) {
  std::lock_guard lock(mutex_);
  if (ended_) return false;
  reap();
  try {
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The entry exists before the thread, so the thread never runs unowned.
    Owned& owned = threads_.emplace_back(Owned{{}, std::move(stop), done});
    try {
      owned.thread = std::thread([what = std::move(what), work = std::move(work), done]() mutable {
        try {
          work();
        } catch (...) {
          log::swallowed(what);  // the thread ends; its owner goes on
        }
        // What the work holds goes before it counts as done: a reap's join then waits only for
        // the thread's exit.
        work = nullptr;
        done->store(true);
      });
    } catch (...) {
      threads_.pop_back();
      throw;
    }
    return true;
  } catch (...) {
    log::swallowed("threads: starting a thread");
    return false;
  }
}

void OwnedThreads::reap() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (!it->done->load()) {
      ++it;
      continue;
    }
    // Its work has returned: the join waits only for the thread's exit.
    it->thread.join();
    it = threads_.erase(it);
  }
}

void OwnedThreads::end() {
  std::list<Owned> ending;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    ending.swap(threads_);
  }
  // Outside the lock: a stop may wait, and a work that starts a thread meets a refusal rather
  // than this lock.
  for (Owned& owned : ending) {
    if (!owned.stop || owned.done->load()) continue;
    try {
      owned.stop();
    } catch (...) {
      log::swallowed("threads: stopping a thread");  // it is joined all the same
    }
  }
  for (Owned& owned : ending)
    if (owned.thread.joinable()) owned.thread.join();
}

std::size_t OwnedThreads::running() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const Owned& owned : threads_) count += owned.done->load() ? 0 : 1;
  return count;
}

}  // namespace zephyra

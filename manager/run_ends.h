// The end of every run, told to the front end at once: the place the run held among the active
// downloads goes to the next queued item without waiting for a tick. The front end runs its
// scheduling step on its own thread when told; nothing is scheduled on the ending run's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/program/owned_threads.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/run_policy.h"

namespace zephyra {

class RunEnds {
 public:
  // Runs on the thread of the run that ended, after the run let go of its item; must be quick
  // (post a step, wake a wait).
  using Listener = std::function<void()>;

  // While it lives, the listener is told; its end waits for a telling in progress, so the
  // listener's owner may go right after it.
  class Listening {
   public:
    Listening() = default;
    Listening(Listening&& other) noexcept;
    Listening& operator=(Listening&& other) noexcept;
    ~Listening();

   private:
    friend class RunEnds;
    struct Shared;
    Listening(std::shared_ptr<Shared> shared, uint64_t listener)
        : shared_(std::move(shared)), listener_(listener) {}
    void stop();
    std::shared_ptr<Shared> shared_;
    uint64_t listener_ = 0;  // which listen() this is: a later one is not ours to stop
  };

  RunEnds();
  RunEnds(const RunEnds&) = delete;
  RunEnds& operator=(const RunEnds&) = delete;

  // One listener at a time: a new one replaces the one before.
  [[nodiscard]] Listening listen(Listener listener);

  // Starts a run on a thread of `owner` under `policy` (start_worker_on) whose end is told;
  // `ending`, when given, runs on the ending run's thread just before the telling. What it starts
  // may outlive this object: a late end finds no listener.
  bool start(OwnedThreads& owner, const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
             std::function<void()> ending = {}) const;
  // Tells the listener as a run's end does: something may start now (an item was queued).
  void tell() const;
  // A start under the default policy on the process's own owner, for tests that need no session.
  WorkerStarter starter() const;

 private:
  std::shared_ptr<Listening::Shared> shared_;
};

}  // namespace zephyra

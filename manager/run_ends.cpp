#include "manager/run_ends.h"

#include "talvik_proc/download_worker.h"

namespace zephyra {

// Shared by the object, its listening and every run it started, so a run that outlives both
// finds an empty listener rather than a freed one.
struct RunEnds::Listening::Shared {
  std::mutex mutex;
  Listener listener;  // mutex; held while telling, so stopping waits for a telling in progress
  uint64_t current = 0;  // mutex; counts the listen() calls: the one the listener is from

  void tell() {
    std::lock_guard lock(mutex);
    if (listener) listener();
  }
};

RunEnds::Listening::Listening(Listening&& other) noexcept
    : shared_(std::move(other.shared_)), listener_(other.listener_) {}

RunEnds::Listening& RunEnds::Listening::operator=(Listening&& other) noexcept {
  if (this != &other) {
    stop();
    shared_ = std::move(other.shared_);
    listener_ = other.listener_;
  }
  return *this;
}

RunEnds::Listening::~Listening() { stop(); }

void RunEnds::Listening::stop() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->current == listener_) shared_->listener = nullptr;
  }
  shared_.reset();
}

RunEnds::RunEnds() : shared_(std::make_shared<Listening::Shared>()) {}

RunEnds::Listening RunEnds::listen(Listener listener) {
  std::lock_guard lock(shared_->mutex);
  shared_->listener = std::move(listener);
  return Listening(shared_, ++shared_->current);
}

bool RunEnds::start(OwnedThreads& owner, const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
                    std::function<void()> ending) const {
  return start_worker_on(owner, item, std::move(policy), [shared = shared_, ending = std::move(ending)] {
    if (ending) ending();
    shared->tell();
  });
}

void RunEnds::tell() const { shared_->tell(); }

WorkerStarter RunEnds::starter() const {
  return [shared = shared_](const std::shared_ptr<Tinetfile>& item) {
    return start_worker_then(item, {}, [shared] { shared->tell(); });
  };
}

}  // namespace zephyra

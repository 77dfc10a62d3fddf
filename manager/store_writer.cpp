#include "manager/store_writer.h"

#include "platform/log/log.h"

namespace zephyra {

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StoreWriter::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  wake_.notify_one();
}

void StoreWriter::flush() {
  std::unique_lock lock(mutex_);
  // A job that waited here would wait for itself, since busy_ stays true until it returns.
  if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) return;
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void StoreWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything asked for was written
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // Jobs run unlocked, so post can queue more meanwhile, even from inside a job.
    lock.unlock();
    try {
      job();
    } catch (...) {
      log::swallowed("settings store: a write");
    }
    job = nullptr;  // what it holds goes before the next job can start
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace zephyra

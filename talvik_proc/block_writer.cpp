/*
 * Passes blocks in a circle: take() gives out a free or new one, the caller fills it, push()
 * queues it, and loop() writes it and puts it back on the free list. Until kInlineBytes have been
 * pushed, or when no thread could start, push() writes on the caller's thread instead. The first
 * failed write sets failed_ for good, and take() then gives null. One thread must make the push()
 * calls, since inline_left_ and thread_ have no lock.
 */
#include "talvik_proc/block_writer.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/log/log.h"

namespace zephyra {

BlockWriter::BlockWriter(Write write, std::size_t block_size) : write_(std::move(write)), block_size_(block_size) {}

BlockWriter::~BlockWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    queue_.clear();
  }
  work_.notify_one();
  // The lock is released by now: loop() needs it to see ending_ and return.
  if (thread_.joinable()) thread_.join();
}

BlockWriter::Block BlockWriter::take() {
  std::unique_lock lock(mutex_);
  // The block being written counts too: one in writing and two queued make three, so the caller
  // waits.
  if (!failed_ && held() >= kBlocks) {
    taker_waits_ = true;
    room_.wait(lock, [this] { return failed_ || held() < kBlocks; });
    taker_waits_ = false;
  }
  if (failed_) return nullptr;
  // A block the caller dropped (a read that ended the run) is simply made again.
  if (free_.empty()) return std::make_unique_for_overwrite<char[]>(block_size_);
  Block block = std::move(free_.back());
  free_.pop_back();
  return block;
}

void BlockWriter::write_here(Block block, std::size_t length) {
  bool written = false;
  {
    std::lock_guard lock(mutex_);
    written = !failed_;
  }
  // Written without the lock; an empty block counts as written.
  written = written && (length == 0 || write_(block.get(), length));
  std::lock_guard lock(mutex_);
  failed_ = failed_ || !written;
  free_.push_back(std::move(block));
}

void BlockWriter::push(Block block, std::size_t length) {
  // With blocks of 1 MiB, the first four pushes write here and the fifth starts the thread.
  if (!thread_.joinable() && !thread_failed_ && inline_left_ == 0) {
    try {
      thread_ = std::thread(&BlockWriter::loop, this);
    } catch (const std::system_error&) {
      thread_failed_ = true;
      log::swallowed("worker: the file's writer");  // push() writes then
    }
  }
  if (!thread_.joinable()) {
    // The min keeps the unsigned count from wrapping below 0.
    inline_left_ -= std::min(inline_left_, length);
    return write_here(std::move(block), length);
  }
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (failed_) {
      free_.push_back(std::move(block));
      return;
    }
    queue_.push_back({std::move(block), length});
    // Read under the lock: a thread not asleep checks queue_ again before it sleeps, so no block
    // is missed.
    wake = thread_waits_;
  }
  if (wake) work_.notify_one();
}

bool BlockWriter::idle() {
  std::lock_guard lock(mutex_);
  return settled();
}

bool BlockWriter::drain() {
  std::unique_lock lock(mutex_);
  ++settling_waits_;
  room_.wait(lock, [this] { return settled(); });
  --settling_waits_;
  return !failed_;
}

void BlockWriter::cancel() {
  std::unique_lock lock(mutex_);
  for (Queued& queued : queue_) free_.push_back(std::move(queued.block));
  queue_.clear();
  ++settling_waits_;
  // The queue is empty now, so loop() can begin no other block.
  room_.wait(lock, [this] { return !writing_; });
  --settling_waits_;
}

void BlockWriter::loop() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!ending_ && queue_.empty()) {
      thread_waits_ = true;
      work_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      thread_waits_ = false;
    }
    if (ending_) return;
    Queued queued = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop, so settled() can't be true between the two.
    writing_ = true;
    lock.unlock();
    // Stays false when write_ throws, so an exception ends the writing as a failed write does.
    bool written = false;
    try {
      written = queued.length == 0 || write_(queued.block.get(), queued.length);
    } catch (...) {
      log::swallowed("worker: the file's writer");
    }
    lock.lock();
    writing_ = false;
    free_.push_back(std::move(queued.block));
    if (!written) {
      // What follows a block that is not in the file can't be appended after it.
      failed_ = true;
      for (Queued& rest : queue_) free_.push_back(std::move(rest.block));
      queue_.clear();
    }
    // Every block written makes room: take() is woken whenever it waits.
    if (settling_waits_ > 0 || taker_waits_) room_.notify_all();
  }
}

}  // namespace zephyra

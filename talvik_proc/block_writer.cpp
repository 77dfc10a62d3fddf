#include "talvik_proc/block_writer.h"

#include <system_error>
#include <utility>

#include "platform/log/log.h"

namespace zephyra {

BlockWriter::BlockWriter(Write write, std::size_t block_size) : write_(std::move(write)), block_size_(block_size) {
  try {
    thread_ = std::thread(&BlockWriter::loop, this);
  } catch (const std::system_error&) {
    log::swallowed("worker: the file's writer");  // push() writes then
  }
}

BlockWriter::~BlockWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

BlockWriter::Block BlockWriter::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || queue_.size() + (writing_ ? 1 : 0) < kBlocks; });
  if (failed_) return nullptr;
  // A block the caller dropped (a read that ended the run) is simply made again.
  if (free_.empty()) return std::make_unique_for_overwrite<char[]>(block_size_);
  Block block = std::move(free_.back());
  free_.pop_back();
  return block;
}

void BlockWriter::push(Block block, std::size_t length) {
  if (!thread_.joinable()) {
    const bool written = length == 0 || write_(block.get(), length);
    std::lock_guard lock(mutex_);
    failed_ = failed_ || !written;
    free_.push_back(std::move(block));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (failed_) {
      free_.push_back(std::move(block));
      return;
    }
    queue_.push_back({std::move(block), length});
  }
  changed_.notify_all();
}

bool BlockWriter::idle() {
  std::lock_guard lock(mutex_);
  return settled();
}

bool BlockWriter::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return settled(); });
  return !failed_;
}

void BlockWriter::cancel() {
  std::unique_lock lock(mutex_);
  for (Queued& queued : queue_) free_.push_back(std::move(queued.block));
  queue_.clear();
  changed_.wait(lock, [this] { return !writing_; });
}

void BlockWriter::loop() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (ending_) return;
    Queued queued = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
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
    changed_.notify_all();
  }
}

}  // namespace zephyra

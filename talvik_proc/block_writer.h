// A run's file writes on a thread of their own: the next bytes come in from the socket while the
// last ones go to the page cache, so the two copies run on two cores instead of one after the
// other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zephyra {

class BlockWriter {
 public:
  using Block = std::unique_ptr<char[]>;
  // Writes `length` bytes and counts them once they are in the file; false ends the writing.
  using Write = std::function<bool(const char* data, std::size_t length)>;
  static constexpr std::size_t kBlocks = 3;  // at most this many blocks held ahead of the file

  // A file's first bytes are written in push(): a small file never pays for a thread, and the
  // thread starts once this many have been pushed.
  static constexpr std::size_t kInlineBytes = std::size_t{4} << 20;

  // `block_size`: the bytes of every block given out. Without a thread of its own (not yet, or
  // none could start) every block is written in push().
  BlockWriter(Write write, std::size_t block_size);
  ~BlockWriter();  // drops what is queued, waits for the block being written
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // A block to fill; waits while kBlocks are queued. Null once a write has failed.
  Block take();
  // Queues the first `length` bytes of `block` (one of take()'s) for the file.
  void push(Block block, std::size_t length);
  // True when nothing is queued or being written: the file's counts are settled until the next
  // push.
  bool idle();
  // Waits until every queued block is written; false when a write failed.
  bool drain();
  // Drops the queued blocks not begun and waits for the one being written: nothing is written
  // after it returns, until the next push.
  void cancel();

 private:
  struct Queued {
    Block block;
    std::size_t length = 0;
  };
  void loop() noexcept;
  void write_here(Block block, std::size_t length);
  bool settled() const { return queue_.empty() && !writing_; }
  std::size_t held() const { return queue_.size() + (writing_ ? 1 : 0); }

  const Write write_;
  const std::size_t block_size_;
  std::mutex mutex_;
  // Each side is woken only while it waits, and only for what it waits for.
  std::condition_variable work_;     // the thread: a block queued, or ending_
  std::condition_variable room_;     // take(), drain(), cancel(): a block written, or failed_
  std::deque<Queued> queue_;         // mutex_
  std::vector<Block> free_;          // mutex_
  bool writing_ = false;             // mutex_; the thread is writing a block taken from queue_
  bool failed_ = false;              // mutex_; a write returned false: nothing more is written
  bool ending_ = false;              // mutex_
  bool thread_waits_ = false;        // mutex_; the thread sleeps on work_
  bool taker_waits_ = false;         // mutex_; take() sleeps on room_
  int settling_waits_ = 0;           // mutex_; drain() or cancel() sleep on room_
  std::size_t inline_left_ = kInlineBytes;  // the caller's thread; written in push() before the thread starts
  bool thread_failed_ = false;              // the caller's thread
  std::thread thread_;                      // the caller's thread starts and joins it
};

}  // namespace zephyra

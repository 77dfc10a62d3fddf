// One thread that runs the store's writes in the order they were asked for, so a slow or busy
// settings store never holds up the thread that asked (the windows' UI thread).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zephyra {

class StoreWriter {
 public:
  StoreWriter() = default;
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;
  // Runs what is still queued, then ends the thread.
  ~StoreWriter();

  // Queues `job`; the thread starts at the first job. A job that throws is logged and the next
  // one runs.
  void post(std::function<void()> job);
  // Returns once every job posted before it has run. From a job itself it returns at once.
  void flush();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;               // a job was queued, or stopping_ was raised
  std::condition_variable idle_;               // the queue ran dry
  std::deque<std::function<void()>> jobs_;     // mutex_
  bool busy_ = false;                          // mutex_: a job is running
  bool stopping_ = false;                      // mutex_
  std::thread thread_;                         // started under mutex_, joined by the destructor
};

}  // namespace zephyra

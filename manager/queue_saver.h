// Every save of one program's queue, and the one word its user gets when the queue can't be
// stored: downloads go on, but a restart won't bring them back, and the user should know once
// rather than find out after a crash. Saves may come from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "manager/settings_store.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

class QueueSaver {
 public:
  // Told the reason of the first save that fails, on the thread that saved.
  using Notice = std::function<void(const std::string& reason)>;

  explicit QueueSaver(const DownloadTable& table) : table_(table) {}
  QueueSaver(const QueueSaver&) = delete;
  QueueSaver& operator=(const QueueSaver&) = delete;

  // Set before the first save can run (before any resolution thread or command): saves read it
  // without a lock.
  void set_notice(Notice notice) { notice_ = std::move(notice); }

  // save_download_list of the table; the first failure of the program's life is told.
  QueueSave save();

  // Whether a failure has been told (or would have been, with no notice set).
  bool told() const { return told_.load(); }

 private:
  const DownloadTable& table_;
  Notice notice_;                  // written before the first save, read-only after
  std::atomic<bool> told_{false};  // the first failed save to flip it tells
};

}  // namespace zephyra

// The main window's "delete with file": the command stops the rows' transfers on the UI thread,
// then the files go on a thread of this object's own, so the window never waits for the disk.
// Each item leaves the list once its files went; the question about files without a trash is
// asked on the UI thread, and the thread waits for its answer; the queue is saved after the
// last item was settled. Commands given while one runs follow it, in order.
#pragma once

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "manager/file_deletion.h"
#include "manager/file_disposal.h"
#include "manager/queue_saver.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

class FileDeletions : public QObject {
 public:
  // `ask`, on the UI thread: whether files that have no trash are deleted for good. The table
  // and the saver outlive this object.
  FileDeletions(DownloadTable& table, QueueSaver& saver, std::function<bool()> ask);
  // A question waiting is answered no; the file at hand is finished, the rest stay in the list;
  // the thread is joined.
  ~FileDeletions() override;
  FileDeletions(const FileDeletions&) = delete;
  FileDeletions& operator=(const FileDeletions&) = delete;

  // UI thread: the rows' items are stopped, then their files go through `disposal` on the
  // thread (its own confirm_delete_for_good is never called: `ask` is).
  void start(const std::vector<int>& rows, std::shared_ptr<FileDisposal> disposal);

 private:
  class Asking;
  // One command's targets, or, without a disposal, a save of the queue.
  struct Job {
    std::vector<FileDeletionTarget> targets;
    std::shared_ptr<FileDisposal> disposal;
  };
  // What became of a target's files, told by the thread and settled on the UI thread.
  struct Outcome {
    std::shared_ptr<Tinetfile> item;  // null: the command's end, after which the queue is saved
    bool gone = false;
  };
  void queue(Job job);  // UI thread
  void run();           // the thread
  void dispose(const Job& job);  // the thread
  void tell(Outcome outcome);  // the thread
  bool ask_on_ui();     // the thread: posts the question and waits for its answer
  // UI thread: the outcomes told so far; true when a command among them ended.
  bool settle_outcomes();

  DownloadTable& table_;
  QueueSaver& saver_;
  const std::function<bool()> ask_;
  const QPointer<FileDeletions> self_{this};  // made here, copied by the thread's posts

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job, an answer or the end; with mutex_
  std::deque<Job> jobs_;          // guarded by mutex_
  std::vector<Outcome> outcomes_;  // guarded by mutex_
  std::optional<bool> answer_;    // guarded by mutex_: the UI's answer to the question
  bool closing_ = false;          // guarded by mutex_
  bool save_owed_ = false;        // guarded by mutex_: a save queued and not run yet
  std::thread thread_;            // started at the first command (UI thread), joined by the destructor
};

}  // namespace zephyra

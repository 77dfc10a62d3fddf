#include "Unit1/file_deletions.h"

#include <string>
#include <system_error>
#include <utility>

#include "platform/log/log.h"
#include "qt/ui_post.h"
#include "talvik_proc/item_life.h"

namespace zephyra {

// The disposal's file work, with the question asked on the UI thread instead of its own.
class FileDeletions::Asking : public FileDisposal {
 public:
  Asking(FileDisposal& files, FileDeletions& owner) : files_(files), owner_(owner) {}
  Result dispose(const std::string& path) override { return files_.dispose(path); }
  Result delete_for_good(const std::string& path) override { return files_.delete_for_good(path); }
  bool confirm_delete_for_good() override { return owner_.ask_on_ui(); }

 private:
  FileDisposal& files_;
  FileDeletions& owner_;
};

FileDeletions::FileDeletions(DownloadTable& table, QueueSaver& saver, std::function<bool()> ask)
    : table_(table), saver_(saver), ask_(std::move(ask)) {}

FileDeletions::~FileDeletions() {
  std::deque<Job> dropped;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    const std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
    // Commands not begun keep their items, stopped for them: idle, as a pause leaves them.
    for (const Job& job : dropped)
      for (const FileDeletionTarget& target : job.targets) outcomes_.push_back({target.item, false});
  }
  // The steps posted for these can no longer run; the list is stored as it is left.
  const bool ended = settle_outcomes();
  bool owed = false;
  {
    const std::lock_guard lock(mutex_);
    owed = save_owed_;
  }
  if (ended || owed) saver_.save();
}

void FileDeletions::start(const std::vector<int>& rows, std::shared_ptr<FileDisposal> disposal) {
  std::vector<FileDeletionTarget> targets = file_deletion_targets(table_, rows);
  // Stopped before any file is touched: no run writes after.
  for (const FileDeletionTarget& target : targets) stop_transfer(*target.item);
  queue({std::move(targets), std::move(disposal)});
}

void FileDeletions::queue(Job job) {
  {
    const std::lock_guard lock(mutex_);
    if (!job.disposal) save_owed_ = true;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error& error) {
        // The items stay in the list with their files, idle; the next command tries again.
        log::error("delete file", std::string("no thread for the files: ") + error.what());
        for (const FileDeletionTarget& target : jobs_.back().targets) settle_stop(*target.item);
        jobs_.pop_back();
        return;
      }
    }
  }
  wake_.notify_all();
}

void FileDeletions::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      if (closing_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (job.disposal) {
      dispose(job);
    } else {
      saver_.save();
      const std::lock_guard lock(mutex_);
      save_owed_ = false;
    }
  }
}

void FileDeletions::dispose(const Job& job) {
  Asking asking(*job.disposal, *this);
  CommandResult counts;
  FileRemoval removal(&asking, counts);
  for (const FileDeletionTarget& target : job.targets) {
    bool gone = false;
    // Once the window goes, or the user kept the files without a trash, the rest stay.
    const bool closing = [this] {
      const std::lock_guard lock(mutex_);
      return closing_;
    }();
    if (!closing && !removal.declined()) {
      wait_for_write(*target.item);  // a write begun before the stop lands before the file goes
      gone = removal.remove_item_files(target);
    }
    tell({target.item, gone});
  }
  tell({});
}

void FileDeletions::tell(Outcome outcome) {
  {
    const std::lock_guard lock(mutex_);
    outcomes_.push_back(std::move(outcome));
  }
  post_to_ui<FileDeletions>(self_, [](FileDeletions& owner) {
    if (owner.settle_outcomes()) owner.queue({});  // after every item of the command settled
  });
}

bool FileDeletions::settle_outcomes() {
  std::vector<Outcome> told;
  {
    const std::lock_guard lock(mutex_);
    told.swap(outcomes_);
  }
  bool ended = false;
  for (const Outcome& outcome : told) {
    if (outcome.item)
      settle_file_deletion(table_, *outcome.item, outcome.gone);
    else
      ended = true;
  }
  return ended;
}

bool FileDeletions::ask_on_ui() {
  {
    const std::lock_guard lock(mutex_);
    answer_.reset();
  }
  post_to_ui<FileDeletions>(self_, [](FileDeletions& owner) {
    const bool yes = owner.ask_ && owner.ask_();
    {
      const std::lock_guard lock(owner.mutex_);
      owner.answer_ = yes;
    }
    owner.wake_.notify_all();
  });
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return closing_ || answer_.has_value(); });
  return answer_.value_or(false);
}

}  // namespace zephyra

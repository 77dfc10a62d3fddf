// The program's downloads for the life of a front end, in the manner of one session object: it
// owns the download table and what every run follows (the retry policy, the connections per file,
// the receive limit), runs the step in one order for the window and zephyra-cli alike (retries,
// then the tick, then the history), and starts the next item the moment a run ends by telling the
// front end to step. A changed setting is applied here in one place, at the next step. Front ends
// only command it and observe its item events.
//
// Threads: step(), look_back() and the observers run on the front end's stepping thread
// (the window's UI thread, the CLI's loop). The starter may start runs from that thread only;
// runs end on their own threads and only queue their news. The session owns its runs' threads:
// its end stops the transfers still running (idle, to resume at the next start) and joins them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "manager/retry_policy.h"
#include "manager/run_ends.h"
#include "manager/scheduler.h"
#include "manager/settings_model.h"
#include "manager/try_history.h"
#include "manager/shell.h"
#include "platform/net/receive_share.h"
#include "platform/program/owned_threads.h"
#include "platform/store/history.h"
#include "resolve/candidates.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/run_policy.h"

namespace zephyra {

enum class ItemEventKind {
  queued,   // added to the table (status: as added; complete for a file found whole)
  started,  // a run of it started
  ended,    // its run ended (status: the outcome; a stopped run ends idle or paused)
};

struct SessionEvent {
  ItemEventKind kind;
  std::shared_ptr<Tinetfile> item;
  Status status;
};

struct StepResult {
  int started = 0;                      // transfers the tick started
  std::vector<ScheduledRetry> retries;  // retries this step decided, to be told after the endings
};

class Session {
 public:
  using EventObserver = std::function<void(const SessionEvent&)>;
  // Where the history's entries go; by default the settings model's store thread records them.
  using HistorySink = std::function<void(std::vector<HistoryEntry>)>;

  Session(SettingsModel& settings, Candidates& candidates, Shell& shell);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // stop_runs(), then every run's thread joined. Waits on the disk for the last writes of the
  // stopped runs: not while a window must answer.
  ~Session();

  // Stops every transfer still running, as zephyra-cli's stop does: each is left idle with its
  // sidecar, so the next start resumes it; a queued or finished item stays as it is. Never
  // waits on the disk or the network; the stopped runs' threads end soon after.
  void stop_runs();

  DownloadTable& table() { return table_; }
  const DownloadTable& table() const { return table_; }

  // One step, on the stepping thread: the changed settings applied, the retries whose time came
  // queued again (so this very tick starts them), the tick, then look_back().
  StepResult step(const PickHandOff& show_pick = {});
  // The step's last two parts alone, for a front end's last look (after a signal, at the end):
  // the item events since the last step taken, what a run of them ended complete handed to the
  // history, and the events told to the observers in order.
  void look_back();

  // Ends an observation when it goes (on the stepping thread); movable.
  class Observation {
   public:
    Observation() = default;
    Observation(Observation&& other) noexcept : session_(std::exchange(other.session_, nullptr)), id_(other.id_) {}
    Observation& operator=(Observation&& other) noexcept;
    ~Observation();

   private:
    friend class Session;
    Observation(Session* session, int id) : session_(session), id_(id) {}
    Session* session_ = nullptr;
    int id_ = 0;
  };

  // Told of every item event on the stepping thread, in the order they happened.
  [[nodiscard]] Observation observe(EventObserver observer);
  void set_history_sink(HistorySink sink);

  // Told on the thread of a run that ended, after the run let go of its item, and on the thread
  // that queued an item: post a step (it starts the item at once when a place is free).
  [[nodiscard]] RunEnds::Listening listen_for_steps(RunEnds::Listener listener) {
    return run_ends_.listen(std::move(listener));
  }
  // Starts a run under the session's policy; its start and end become item events. For the
  // item commands (resume, start) and the tick.
  WorkerStarter starter();

  const RetryPolicy& retries() const { return retry_; }
  // Every run's start and end this session, by item: the details of a row read it.
  const TryHistory& tries() const { return *tries_; }
  // For the commands that queue failed items again (retry failed); on the stepping thread.
  RetryPolicy& retries() { return retry_; }
  // The machine's network came back: every retry that waits is due at once, and the front
  // end's next step starts them. On the stepping thread.
  void network_back();
  // Tests shorten the pauses before a retry; the rule stays.
  void set_retry_clock(RetryNow now, double pause_scale);
  // For zephyra-cli's --limit-rate: bytes per second for all transfers together, in place of
  // the stored speed limit; 0 gives the stored one back. Running transfers follow at once. Not
  // stored.
  void set_receive_limit(int64_t bytes_per_second);
  // What the transfers follow now: bytes per second, 0 for no limit.
  int64_t receive_limit() const { return receive_limit_->bytes_per_second(); }
  // When parts are tried (tests and benchmarks lower them); the connections stay the setting's.
  void set_connection_thresholds(const SegmentPolicy& thresholds);
  // The policy a run started now follows.
  RunPolicy run_policy() const;
  // Runs started whose end is not among the events yet: a front end that waits for the last
  // end (zephyra-cli) goes on stepping while there are any, though their items may read ended.
  int runs_to_tell() const;

 private:
  void update_setting(Setting setting);
  void apply_receive_limit();
  void apply_changed_settings();

  SettingsModel& settings_;
  Candidates& candidates_;
  Shell& shell_;

  mutable std::mutex policy_mutex_;
  SegmentPolicy segments_;  // policy_mutex_
  const std::shared_ptr<inet::ReceiveLimit> receive_limit_ = std::make_shared<inet::ReceiveLimit>();
  std::atomic<int64_t> run_limit_{0};  // set_receive_limit's, over the stored speed limit
  // What each server needed last time: read from the store at the start, shared by the runs
  // (guarded inside), each change written on the settings model's store thread.
  const std::shared_ptr<ServerNeeds> server_needs_;

  RetryPolicy retry_;  // stepping thread
  std::map<int, EventObserver> observers_;  // stepping thread
  int next_observer_ = 1;                   // stepping thread
  HistorySink history_;                   // stepping thread

  // Queued by any thread (a run's end, an addition to the table), told by the step; shared with
  // the runs' ending calls.
  // An event waiting to be told holds its item weakly: an item deleted and let go meanwhile is
  // no news, and waiting news keeps no item alive.
  struct Waiting {
    ItemEventKind kind;
    std::weak_ptr<Tinetfile> item;
    Status status;
  };
  struct Inbox {
    std::mutex mutex;  // before runs_'s own lock (the starter starts a run under it)
    std::vector<Waiting> events;  // mutex
    int runs = 0;  // mutex: runs started whose end is not queued yet
    void queue(ItemEventKind kind, const std::shared_ptr<Tinetfile>& item, Status status);
  };
  const std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  // Told by the starter and by each run's end, on their threads, with the inbox's mutex held
  // (its own lock comes after that one).
  const std::shared_ptr<TryHistory> tries_ = std::make_shared<TryHistory>();

  // Settings changed since the last step, one bit per row: set by the observer on the thread
  // the model tells it on, applied by the step.
  std::atomic<uint64_t> changed_{~uint64_t{0}};

  RunEnds run_ends_;     // before the table, whose additions it tells
  OwnedThreads runs_;    // ended by the destructor's body, before the members its runs use go
  DownloadTable table_;  // tells its additions to the session: after what it uses
  SettingsModel::Observation settings_watch_;  // last: ends before what its observer touches
};

}  // namespace zephyra

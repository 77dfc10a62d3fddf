#include "manager/session.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "manager/history_record.h"
#include "manager/step_items.h"
#include "platform/log/log.h"
#include "platform/store/server_needs.h"

namespace zephyra {

void Session::Inbox::queue(ItemEventKind kind, const std::shared_ptr<Tinetfile>& item, Status status) {
  std::lock_guard lock(mutex);
  events.push_back({kind, item, status});
}

Session::Session(SettingsModel& settings, Candidates& candidates, Shell& shell)
    : settings_(settings),
      candidates_(candidates),
      shell_(shell),
      server_needs_(std::make_shared<ServerNeeds>(
          server_needs::read_all(),
          // Told on a run's thread; the store's write waits on no run.
          [&settings](const std::string& host, int connections) {
            settings.run_on_store_thread([host, connections] {
              if (!server_needs::record(host, connections))
                log::warn("session", "the connections " + host + " needed could not be stored");
            });
          })),
      retry_(settings.number(Setting::retries)),
      history_([&settings](std::vector<HistoryEntry> entries) {
        record_completions_later(settings, std::move(entries));
      }),
      table_([this](const std::shared_ptr<Tinetfile>& item) {
        inbox_->queue(ItemEventKind::queued, item, item->status.load());
        run_ends_.tell();
      }),
      settings_watch_(settings.observe(
          [this](Setting setting) {
            changed_.fetch_or(uint64_t{1} << index_of(setting));
            // Running transfers follow a new limit at once, not at the next step: the limit is
            // an atomic, read by every transfer at each read.
            if (setting == Setting::speedlimit || setting == Setting::speedlimiton) apply_receive_limit();
          },
          [this](const SettingsLoad&) {
            changed_.store(~uint64_t{0});
            apply_receive_limit();
          })) {
  static_assert(kSettingTable.size() <= 64, "one bit per setting");
  apply_changed_settings();
}

Session::~Session() {
  stop_runs();
  runs_.end();
}

void Session::stop_runs() {
  for (const auto& item : table_.snapshot()) {
    if (!is_active(item->status.load())) continue;
    stop_transfer(*item);
    settle_stop(*item);
  }
}

void Session::update_setting(Setting setting) {
  switch (setting) {
    case Setting::retries:
      // From an item's next failure on: a retry already waiting keeps its count.
      retry_.set_retries(settings_.number(Setting::retries));
      return;
    case Setting::connections: {
      std::lock_guard lock(policy_mutex_);
      segments_.connections = connections_within_limits(settings_.number(Setting::connections));
      return;
    }
    case Setting::speedlimit:
    case Setting::speedlimiton:
      apply_receive_limit();
      return;
    default:
      // The others are read where they act (the tick reads maxdls and execafterdl as they stand).
      return;
  }
}

void Session::set_receive_limit(int64_t bytes_per_second) {
  run_limit_ = std::max<int64_t>(bytes_per_second, 0);
  apply_receive_limit();
}

void Session::apply_receive_limit() {
  // KB as the peers count them (curl, aria2, the browsers): 1024 bytes.
  const int64_t stored = settings_.flag(Setting::speedlimiton)
                             ? int64_t{settings_.number(Setting::speedlimit)} * 1024
                             : 0;
  const int64_t run = run_limit_.load();
  receive_limit_->set(run > 0 ? run : stored);
}

void Session::apply_changed_settings() {
  uint64_t changed = changed_.exchange(0);
  while (changed != 0) {
    const int row = std::countr_zero(changed);
    changed &= changed - 1;
    if (static_cast<std::size_t>(row) < kSettingTable.size()) update_setting(kSettingTable[row].setting);
  }
}

Session::Observation& Session::Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    if (session_) session_->observers_.erase(id_);
    session_ = std::exchange(other.session_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

Session::Observation::~Observation() {
  if (session_) session_->observers_.erase(id_);
}

Session::Observation Session::observe(EventObserver observer) {
  const int id = next_observer_++;
  observers_.emplace(id, std::move(observer));
  return Observation(this, id);
}

void Session::set_history_sink(HistorySink sink) { history_ = std::move(sink); }

void Session::set_retry_clock(RetryNow now, double pause_scale) {
  retry_ = RetryPolicy(settings_.number(Setting::retries), std::move(now), pause_scale);
}

void Session::network_back() {
  if (const int due = retry_.due_now(); due > 0)
    log::info("session", "the network is back: " + std::to_string(due) + " waiting retries are due");
}

void Session::set_connection_thresholds(const SegmentPolicy& thresholds) {
  std::lock_guard lock(policy_mutex_);
  const int connections = segments_.connections;
  segments_ = thresholds;
  segments_.connections = connections;
}

int Session::runs_to_tell() const {
  std::lock_guard lock(inbox_->mutex);
  return inbox_->runs;
}

RunPolicy Session::run_policy() const {
  std::lock_guard lock(policy_mutex_);
  return {segments_, receive_limit_, server_needs_};
}

WorkerStarter Session::starter() {
  return [this](const std::shared_ptr<Tinetfile>& item) {
    // Held across the start, so a run that ends at once queues its end after its start.
    std::lock_guard lock(inbox_->mutex);
    const int64_t fetched_before = item->fetched.load();  // the run may write before it is told
    item->connections = 0;  // a run of one connection never counts them: none of an earlier run's
    const bool started = run_ends_.start(runs_, item, run_policy(), [inbox = inbox_, tries = tries_, item] {
      std::lock_guard lock(inbox->mutex);
      tries->ended(item);  // under the inbox's lock: after the starter opened the try
      inbox->events.push_back({ItemEventKind::ended, item, item->status.load()});
      --inbox->runs;
    });
    if (started) {
      tries_->started(item, fetched_before);
      inbox_->events.push_back({ItemEventKind::started, item, item->status.load()});
      ++inbox_->runs;
    }
    return started;
  };
}

StepResult Session::step(const PickHandOff& show_pick) {
  StepResult result;
  apply_changed_settings();
  // First, so an item whose pause is over is started by this very tick. A paused or deleted item
  // is no longer the failed item of the table: its retry never fires.
  // Each part gets only the items it may act on (manager/step_items.h), in one pass.
  const TickInputs inputs{settings_.number(Setting::maxdls), settings_.flag(Setting::execafterdl)};
  StepItems items = step_items(table_, retry_, inputs);
  result.retries = retry_.step(items.retry);
  // Items the retries queued again take their places among the queued ones.
  if (retry_.requeued() > 0) items.tick = tick_items(table_, inputs);
  const TickItems& tick = items.tick;
  result.started = scheduler_tick(tick.items, inputs, candidates_, show_pick, shell_, starter());
  // A queued item that did not start (one moved meanwhile, a thread that could not start) leaves
  // its place to the queued items after those read.
  if (tick.more_queued && result.started < tick.startable(inputs))
    result.started += scheduler_tick(table_.snapshot(), inputs, candidates_, show_pick, shell_, starter());
  look_back();
  return result;
}

void Session::look_back() {
  std::vector<Waiting> waiting;
  {
    std::lock_guard lock(inbox_->mutex);
    waiting.swap(inbox_->events);
  }
  std::vector<SessionEvent> events;
  std::vector<std::shared_ptr<Tinetfile>> completed;
  for (const Waiting& news : waiting) {
    SessionEvent event{news.kind, news.item.lock(), news.status};
    if (!event.item) continue;  // deleted and let go: no news
    if (event.kind == ItemEventKind::ended && is_complete(event.status)) completed.push_back(event.item);
    events.push_back(std::move(event));
  }
  // The history hears of what a run ended complete, each item once in its life.
  if (auto entries = take_completions(completed, history_now()); !entries.empty() && history_)
    history_(std::move(entries));
  for (const SessionEvent& event : events)
    for (const auto& [id, observer] : observers_) {
      try {
        observer(event);
      } catch (...) {
        log::swallowed("session: an observer of the item events");
        // The other observers still hear the event.
      }
    }
}

}  // namespace zephyra

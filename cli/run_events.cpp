/*
 * Turns the session's events into item events for a RunView and keeps in seen_ what each item has
 * been through. on_event tells queueing, starts and endings, observe adds progress, and interrupt
 * and retries add what a signal or the retry policy brought. The summary is counted over the same
 * map, so it covers the items met by on_event or interrupt.
 */
#include "cli/run_events.h"

namespace zephyra::cli {

namespace {

constexpr auto kProgressEvery = std::chrono::seconds(1);

}  // namespace

const char* event_name(EventKind kind) {
  switch (kind) {
    case EventKind::queued: return "queued";
    case EventKind::started: return "started";
    case EventKind::progress: return "progress";
    case EventKind::retry: return "retry";
    case EventKind::complete: return "complete";
    case EventKind::failed: return "failed";
    case EventKind::interrupted: return "interrupted";
  }
  return "unknown";
}

const char* state_word(const ItemEvent& event) {
  // The status alone can't tell whether a run was under way, so the event's ran flag decides.
  if (event.kind == EventKind::interrupted) return event.ran ? "interrupted" : "queued";
  return status_word(event.status);
}

// The clock is read through now_, since the parameter has been moved from; now_ must therefore be
// declared before began_.
EventTracker::EventTracker(RunView& view, Now now)
    : view_(view), now_(std::move(now)), began_(now_()) {}

// The status comes from the caller, so the event tells the one it was raised for, while the byte
// counts are read from the item at this moment.
void EventTracker::emit(EventKind kind, const Tinetfile& item, Status status, bool ran) {
  ItemEvent event{kind, item, status, item.received.load(), item.total.load()};
  event.ran = ran;
  if (kind == EventKind::failed) {
    event.reason = item.reason();
    // Every failure carries words, also where the core kept no reason of its own.
    if (event.reason.empty()) event.reason = status_word(status);
  }
  view_.item_event(event);
}

void EventTracker::ending(const Tinetfile& item, Status status) {
  emit(is_complete(status) ? EventKind::complete : EventKind::failed, item, status);
}

void EventTracker::on_event(const SessionEvent& event) {
  auto [at, fresh] = seen_.try_emplace(event.item);
  Seen& seen = at->second;
  switch (event.kind) {
    case ItemEventKind::queued:
      // An item is announced once; a later queued event for a known one says nothing.
      if (!fresh) return;
      emit(EventKind::queued, *event.item, event.status);
      // A file found whole comes in complete: it never runs.
      if (has_ended(event.status)) ending(*event.item, event.status);
      return;
    case ItemEventKind::started:
      seen.started = true;
      // Counts as the last progress, so the first progress event comes a second after the start at
      // the earliest.
      seen.progress_at = now_();
      emit(EventKind::started, *event.item, event.status);
      return;
    case ItemEventKind::ended:
      // A run stopped to be resumed has not ended the item.
      if (!has_ended(event.status)) return;
      // An item queued again after this and then stopped by a signal is told as "queued". A run
      // stopped to be resumed returned above and keeps the flag, so it is told as "interrupted".
      seen.started = false;
      ending(*event.item, event.status);
      return;
  }
}

void EventTracker::observe(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  const Clock::time_point now = now_();
  for (const auto& item : items) {
    if (item->status.load() != Status::receiving) continue;
    const auto at = seen_.find(item);
    // The item may be receiving before its started event has been handled; waiting keeps progress
    // from coming ahead of it.
    if (at == seen_.end() || !at->second.started) continue;
    Seen& seen = at->second;
    const int64_t bytes = item->received.load();
    // Both must hold. With the last event at 0 s, new bytes at 0.4 s are not told. At 1.2 s
    // without new bytes nothing is told either and the time stays, so bytes seen at 1.3 s are told
    // at once.
    if (now - seen.progress_at >= kProgressEvery && bytes != seen.progress_bytes) {
      seen.progress_at = now;
      seen.progress_bytes = bytes;
      emit(EventKind::progress, *item, Status::receiving);
    }
  }
  view_.refresh(items);
}

void EventTracker::interrupt(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  for (const auto& item : items) {
    const Status status = item->status.load();
    auto [at, fresh] = seen_.try_emplace(item);
    // An item not met before is announced first, so its interrupted event doesn't stand alone.
    if (fresh) emit(EventKind::queued, *item, status);
    Seen& seen = at->second;
    // An ended item is not interrupted, and the flag keeps a second call from telling the same
    // item twice.
    if (has_ended(status) || seen.interrupted) continue;
    seen.interrupted = true;
    emit(EventKind::interrupted, *item, status, seen.started);
  }
  view_.refresh(items);
}

void EventTracker::retries(const std::vector<ScheduledRetry>& scheduled) {
  for (const ScheduledRetry& r : scheduled) {
    // Built here rather than by emit, as it carries attempt and pause. The reason is the item's
    // own and may be empty, unlike that of a failed event.
    ItemEvent event{EventKind::retry, *r.item, r.item->status.load(), r.item->received.load(),
                    r.item->total.load()};
    event.reason = r.item->reason();
    event.attempt = r.attempt;
    event.pause_seconds = std::chrono::duration<double>(r.pause).count();
    view_.item_event(event);
  }
}

RunSummary EventTracker::summary() const {
  RunSummary s;
  for (const auto& [item, seen] : seen_) {
    ++s.items;
    const Status status = item->status.load();
    if (is_complete(status)) {
      ++s.complete;
    } else {
      // Whatever is not complete counts here, interrupted and still queued items too, so complete
      // and failed add up to items.
      ++s.failed;
    }
    s.bytes += item->fetched.load();
  }
  s.seconds = std::chrono::duration<double>(now_() - began_).count();
  return s;
}

// Used by a view without a note of its own, such as JsonView; the flush makes the line appear at
// once in a pipe as well.
void RunView::note(std::FILE* to, const std::string& line) {
  std::fprintf(to, "%s\n", line.c_str());
  std::fflush(to);
}

}  // namespace zephyra::cli

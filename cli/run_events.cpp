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
  if (event.kind == EventKind::interrupted) return event.ran ? "interrupted" : "queued";
  return status_word(event.status);
}

EventTracker::EventTracker(RunView& view, Now now)
    : view_(view), now_(std::move(now)), began_(now_()) {}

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

void EventTracker::observe(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  look(items, false);
}

void EventTracker::interrupt(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  look(items, true);
}

void EventTracker::look(const std::vector<std::shared_ptr<Tinetfile>>& items, bool interrupted) {
  const Clock::time_point now = now_();
  for (const auto& item : items) {
    const Status status = item->status.load();
    auto [at, fresh] = seen_.try_emplace(item);
    Seen& seen = at->second;
    if (fresh) emit(EventKind::queued, *item, status);
    const bool ended = has_ended(status);
    if (interrupted && !ended) {
      if (!seen.interrupted) emit(EventKind::interrupted, *item, status, seen.started);
      seen.interrupted = true;
      seen.status = status;
      continue;
    }
    const Status before = fresh ? Status::queued : seen.status;
    if (!fresh && status == before && status != Status::receiving) continue;
    seen.status = status;

    if (status == Status::queued) {
      seen.started = false;  // queued again, by a retry: its next run starts anew
      continue;
    }
    // A run that ended between two looks was still started; an item that was already complete
    // when it was added never ran.
    if ((is_active(status) || (ended && !fresh)) && !seen.started) {
      seen.started = true;
      emit(EventKind::started, *item, status);
      seen.progress_at = now;
    }
    if (status == Status::receiving) {
      const int64_t bytes = item->received.load();
      if (now - seen.progress_at >= kProgressEvery && bytes != seen.progress_bytes) {
        seen.progress_at = now;
        seen.progress_bytes = bytes;
        emit(EventKind::progress, *item, status);
      }
    } else if (ended) {  // a new ending: unchanged ones were passed over above
      emit(is_complete(status) ? EventKind::complete : EventKind::failed, *item, status);
    }
  }
  view_.refresh(items);
}

void EventTracker::retries(const std::vector<ScheduledRetry>& scheduled) {
  for (const ScheduledRetry& r : scheduled) {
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
      ++s.failed;
    }
    s.bytes += item->fetched.load();
  }
  s.seconds = std::chrono::duration<double>(now_() - began_).count();
  return s;
}

void RunView::note(std::FILE* to, const std::string& line) {
  std::fprintf(to, "%s\n", line.c_str());
  std::fflush(to);
}

}  // namespace zephyra::cli

#include "manager/retry_policy.h"

#include <algorithm>
#include <set>

#include "talvik_proc/item_life.h"

namespace zephyra {

namespace {

// A blip of the network (a router's restart, a site's redeploy) outlasts a pause of a second or
// two: three tries span 26 s, and a long outage is not asked every few seconds.
constexpr auto kFirstPause = std::chrono::seconds(2);
constexpr int64_t kGrowth = 3;
constexpr auto kLongestPause = std::chrono::minutes(5);

bool server_may_recover(int http) { return (http >= 500 && http <= 599) || http == 429 || http == 408; }

}  // namespace

bool worth_retrying(Status status, const Failure& failure) {
  if (status != Status::incomplete && status != Status::open_failed) return false;
  switch (failure.kind) {
    case FailureKind::unreachable:
    case FailureKind::network:
    case FailureKind::cut_short:
    case FailureKind::resume_unchecked:
    case FailureKind::system_error:
      return true;
    case FailureKind::http_status:
      return server_may_recover(failure.http);
    case FailureKind::key_unavailable:
      // A key's server refusing is a refusal as any other; without a status its trouble may pass.
      return failure.http == 0 || server_may_recover(failure.http);
    case FailureKind::none:
    case FailureKind::resource_changed:
      // No fault named: a run that ended short may go on, a refusal stays one.
      return status == Status::incomplete;
    case FailureKind::no_stream:
    case FailureKind::not_fetched:
    case FailureKind::transport:
    case FailureKind::page_not_video:
    case FailureKind::wrong_part:
    case FailureKind::too_long:
    case FailureKind::file_in_use:
    case FailureKind::disk_full:
    case FailureKind::file_error:
    case FailureKind::sidecar:
    case FailureKind::file_changed:
    case FailureKind::file_position:
    case FailureKind::file_removed:
    case FailureKind::folder_lost:
    case FailureKind::key_mismatch:
    case FailureKind::join_failed:
      // The same answer or the same disk again: only the user can mend it.
      return false;
  }
  return false;
}

RetryClock::duration retry_pause(int32_t attempt, double scale) {
  // Growth stops well before it could overflow: 3^5 times the first pause already passes the
  // longest.
  const int32_t steps = std::clamp(attempt - 1, 0, 5);
  int64_t factor = 1;
  for (int32_t i = 0; i < steps; ++i) factor *= kGrowth;
  const auto pause = std::min<std::chrono::seconds>(kFirstPause * factor, kLongestPause);
  return std::chrono::duration_cast<RetryClock::duration>(pause * std::max(scale, 0.0));
}

RetryPolicy::RetryPolicy(int32_t retries, RetryNow now, double pause_scale)
    : retries_(std::max(retries, 0)), now_(std::move(now)), scale_(pause_scale) {}

std::vector<ScheduledRetry> RetryPolicy::step(const std::vector<std::shared_ptr<Tinetfile>>& items) {
  std::vector<ScheduledRetry> scheduled;
  requeued_ = 0;
  const RetryClock::time_point now = now_();
  for (const auto& item : items) {
    Status status = item->status.load();
    auto found = tracks_.find(item);
    if (found != tracks_.end() && found->second.due) {
      Track& track = found->second;
      // Anything else that moved the item meanwhile (a restart, a pause) cancels the retry.
      if (status != track.failed) {
        track.due.reset();
      } else if (now >= *track.due) {
        track.due.reset();
        // Only from the ending we answer: a worker or command that got there first wins.
        if (requeue_failed(*item, status)) {
          ++track.used;
          ++requeued_;
        }
      }
      continue;
    }
    // The failure is behind the item's lock: read only of a failed item.
    if (!is_failed(status) || !worth_retrying(status, item->failure())) continue;
    Track& track = tracks_[item];
    if (track.used >= retries_) continue;
    const RetryClock::duration pause = retry_pause(track.used + 1, scale_);
    track.due = now + pause;
    track.failed = status;
    scheduled.push_back({item, track.used + 1, pause});
  }
  // A deleted item's retry never fires, and the item is let go.
  if (!tracks_.empty()) {
    const std::set<std::shared_ptr<Tinetfile>> present(items.begin(), items.end());
    std::erase_if(tracks_, [&present](const auto& track) { return !present.contains(track.first); });
  }
  return scheduled;
}

int RetryPolicy::due_now() {
  const RetryClock::time_point now = now_();
  int moved = 0;
  for (auto& [item, track] : tracks_)
    if (track.due && *track.due > now) {
      track.due = now;
      ++moved;
    }
  return moved;
}

std::optional<PendingRetry> RetryPolicy::pending(const std::shared_ptr<Tinetfile>& item) const {
  const auto found = tracks_.find(item);
  if (found == tracks_.end() || !found->second.due) return std::nullopt;
  return PendingRetry{found->second.used + 1, *found->second.due};
}

void RetryPolicy::set_retries(int32_t retries) { retries_ = std::max(retries, 0); }

bool RetryPolicy::waiting() const {
  return std::any_of(tracks_.begin(), tracks_.end(), [](const auto& t) { return t.second.due.has_value(); });
}

std::optional<RetryClock::time_point> RetryPolicy::next_due() const {
  std::optional<RetryClock::time_point> earliest;
  for (const auto& [item, track] : tracks_)
    if (track.due && (!earliest || *track.due < *earliest)) earliest = track.due;
  return earliest;
}

}  // namespace zephyra

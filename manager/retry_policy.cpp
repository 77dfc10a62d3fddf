#include "manager/retry_policy.h"

#include <algorithm>
#include <set>

#include "talvik_proc/item_life.h"

namespace zephyra {

namespace {

constexpr auto kFirstPause = std::chrono::seconds(1);
constexpr auto kLongestPause = std::chrono::seconds(60);

}  // namespace

bool worth_retrying(Status status, int32_t http_status) {
  if (status == Status::incomplete) return true;
  // A server error may pass; a refusal, or an answer we could not get at all, stays as it is.
  return status == Status::open_failed && http_status >= 500 && http_status <= 599;
}

RetryClock::duration retry_pause(int32_t attempt, double scale) {
  // Doubling stops well before it could overflow: 2^6 s already passes the longest pause.
  const int32_t doublings = std::clamp(attempt - 1, 0, 6);
  const auto pause = std::min<std::chrono::seconds>(kFirstPause * (int64_t{1} << doublings), kLongestPause);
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
    if (!worth_retrying(status, item->http_status.load())) continue;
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

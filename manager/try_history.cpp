#include "manager/try_history.h"

#include <algorithm>

namespace zephyra {

void TryHistory::close(Record& record, const Tinetfile& item) {
  if (!record.open || record.tries.empty()) return;
  ItemTry& last = record.tries.back();
  last.ended = now_();
  last.outcome = item.status.load();
  last.failure = item.failure();
  last.bytes = std::max<int64_t>(item.fetched.load() - record.fetched_at_start, 0);
  record.open = false;
}

void TryHistory::forget_gone_items() {
  // Deleted items leave their records behind; a sweep now and then, when the records have
  // doubled, keeps the cost of each start constant.
  if (records_.size() < prune_at_) return;
  std::erase_if(records_, [](const auto& entry) { return entry.second.item.expired(); });
  prune_at_ = std::max<std::size_t>(64, records_.size() * 2);
}

void TryHistory::started(const std::shared_ptr<Tinetfile>& item, int64_t fetched_before) {
  if (!item) return;
  std::lock_guard lock(mutex_);
  forget_gone_items();
  Record& record = records_[item->serial];
  record.item = item;
  close(record, *item);
  record.tries.push_back({now_(), std::nullopt, item->status.load(), {}, 0});
  if (record.tries.size() > kTriesKept) record.tries.pop_front();
  record.fetched_at_start = fetched_before;
  record.open = true;
}

void TryHistory::ended(const std::shared_ptr<Tinetfile>& item) {
  if (!item) return;
  std::lock_guard lock(mutex_);
  const auto found = records_.find(item->serial);
  if (found != records_.end()) close(found->second, *item);
}

std::vector<ItemTry> TryHistory::of(const Tinetfile& item) const {
  std::lock_guard lock(mutex_);
  const auto found = records_.find(item.serial);
  if (found == records_.end()) return {};
  return {found->second.tries.begin(), found->second.tries.end()};
}

}  // namespace zephyra

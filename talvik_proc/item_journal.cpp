#include "talvik_proc/item_journal.h"

namespace zephyra {

void ItemJournal::note(uint64_t serial) {
  std::lock_guard lock(mutex_);
  serials_[end_ % kKept] = serial;
  ++end_;
}

uint64_t ItemJournal::end() const {
  std::lock_guard lock(mutex_);
  return end_;
}

std::optional<std::vector<uint64_t>> ItemJournal::between(uint64_t from, uint64_t to) const {
  std::lock_guard lock(mutex_);
  if (from > to || to > end_ || end_ - from > kKept) return std::nullopt;
  std::vector<uint64_t> serials;
  serials.reserve(static_cast<std::size_t>(to - from));
  for (uint64_t i = from; i < to; ++i) serials.push_back(serials_[i % kKept]);
  return serials;
}

}  // namespace zephyra

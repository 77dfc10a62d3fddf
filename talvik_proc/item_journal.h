// The serials of the items whose life last stepped, in the order they stepped: a reader that
// looks again only at those does work in proportion to what changed, not to the table's size.
// Of fixed size, so a process with no reader holds no more than it.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace zephyra {

class ItemJournal {
 public:
  // A display tick's steps (300 ms) of thousands of short downloads a second, about six each;
  // 128 KiB.
  static constexpr std::size_t kKept = 16384;

  void note(uint64_t serial);
  // Steps noted so far: a reader that saw the same value has seen every step.
  uint64_t end() const;
  // The serials noted from the reader's `from` (an end() it read) to `to`; nullopt when some of
  // them are no longer kept, or `to` lies ahead of what was noted.
  std::optional<std::vector<uint64_t>> between(uint64_t from, uint64_t to) const;

 private:
  mutable std::mutex mutex_;  // guards serials_ and end_
  std::array<uint64_t, kKept> serials_{};
  uint64_t end_ = 0;
};

}  // namespace zephyra

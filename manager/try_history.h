// The tries of each item in this session: when each run started and ended, how it ended, why it
// failed and how many bytes it moved, for the window's details of an item. Fed by the session's
// starter and its runs' ends, on any thread; read on any thread. Bounded: the last kTriesKept
// tries of an item, and no record outlives its item by much.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

struct ItemTry {
  using Clock = std::chrono::system_clock;
  Clock::time_point started;
  std::optional<Clock::time_point> ended;  // none while the run goes on
  Status outcome = Status::idle;           // the status the run ended with
  Failure failure;                         // why it ended so, none for a success
  int64_t bytes = 0;                       // what this run wrote to the item's file
};

class TryHistory {
 public:
  using Now = std::function<ItemTry::Clock::time_point()>;
  static constexpr std::size_t kTriesKept = 20;

  explicit TryHistory(Now now = ItemTry::Clock::now) : now_(std::move(now)) {}

  // A run of the item started when its file's bytes written so far (Tinetfile::fetched) were
  // `fetched_before`; an earlier try still open (a run that never told its end) is closed as it
  // stands.
  void started(const std::shared_ptr<Tinetfile>& item, int64_t fetched_before);
  // The item's open try ended with the item's status and failure as they are now, as the run's
  // end is told (a command given in the moment between the run's end and this would show).
  void ended(const std::shared_ptr<Tinetfile>& item);
  // The item's tries, oldest first.
  std::vector<ItemTry> of(const Tinetfile& item) const;

 private:
  struct Record {
    std::weak_ptr<Tinetfile> item;
    std::deque<ItemTry> tries;
    int64_t fetched_at_start = 0;  // the item's fetched bytes when its open try started
    bool open = false;
  };
  void close(Record& record, const Tinetfile& item);  // mutex_ held
  void forget_gone_items();                           // mutex_ held

  const Now now_;
  mutable std::mutex mutex_;  // guards records_ and prune_at_
  std::unordered_map<uint64_t, Record> records_;  // by the item's serial
  std::size_t prune_at_ = 64;
};

}  // namespace zephyra

// Work on a list with several items in flight whose results still take effect in list order:
// the probes of one watch page, the videos of a picked listing, the restored queue.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace zephyra {

// Runs `resolve(i)` for items 0..count-1 with at most `limit` running at once, and `apply(result)`
// on the calling thread, item by item in list order, as soon as an item and every item before it
// are resolved. With a limit of 1 it is the plain one-by-one walk on the calling thread. An
// `apply(result, more)` is told whether the next item's result is already in, so work it does
// once for many (a save of the whole list) can wait for the last of those that came together.
//
// A raised `*stop` ends the walk: no item starts any more, nothing more is applied (results that
// are in but not yet applied are dropped whole), and the in-flight items are waited for, so no
// thread of the walk outlives the call. Returns whether every item was applied.
//
// `resolve` must not throw and must not touch what `apply` changes; `apply` runs alone.
template <class Result, class Resolve, class Apply>
bool walk_in_order(std::size_t count, int limit, const std::atomic<bool>* stop, Resolve&& resolve,
                   Apply&& apply) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(); };
  const auto apply_one = [&apply](Result& result, bool more) {
    if constexpr (std::is_invocable_v<Apply&, Result&, bool>)
      apply(result, more);
    else
      apply(result);
  };
  const auto one_by_one = [&](std::size_t from) {
    for (std::size_t i = from; i < count; ++i) {
      if (stopped()) return false;
      Result result = resolve(i);
      if (stopped()) return false;
      apply_one(result, false);
    }
    return true;
  };
  if (limit <= 1 || count <= 1) return one_by_one(0);

  struct Shared {
    std::mutex mutex;
    std::condition_variable resolved;
    std::size_t next = 0;                      // mutex: the next item to start
    bool quit = false;                         // mutex: no item starts any more
    std::vector<std::optional<Result>> done;  // mutex: resolved, not yet applied
  } shared;
  shared.done.resize(count);

  const auto work = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard lock(shared.mutex);
        if (shared.quit || shared.next == count || stopped()) return;
        i = shared.next++;
      }
      Result result = resolve(i);
      {
        std::lock_guard lock(shared.mutex);
        shared.done[i] = std::move(result);
      }
      shared.resolved.notify_all();
    }
  };

  std::size_t applied = 0;
  {
    // Raised on every way out of this block, before the threads below are joined.
    struct Quit {
      Shared& shared;
      ~Quit() {
        std::lock_guard lock(shared.mutex);
        shared.quit = true;
      }
    };
    // Declared after `shared`, so they are joined before it goes, on every way out.
    std::vector<std::jthread> threads;
    try {
      for (std::size_t t = 0; t < std::min<std::size_t>(count, static_cast<std::size_t>(limit)); ++t)
        threads.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads than asked for (the system has no more): the ones we have do the work.
    }
    if (threads.empty()) return one_by_one(0);
    const Quit quit{shared};
    for (std::size_t i = 0; i < count; ++i) {
      std::optional<Result> result;
      bool more = false;
      {
        std::unique_lock lock(shared.mutex);
        // The stop flag has no way to wake us, so the wait looks at it every few milliseconds.
        while (!shared.done[i] && !stopped())
          shared.resolved.wait_for(lock, std::chrono::milliseconds(20));
        if (stopped()) break;
        result.swap(shared.done[i]);
        more = i + 1 < count && shared.done[i + 1].has_value();
      }
      apply_one(*result, more);
      ++applied;
    }
  }
  return applied == count;
}

}  // namespace zephyra

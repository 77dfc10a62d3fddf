// How fast an item is receiving and how long it has left, from samples of its byte count, and
// the texts both front ends show for them ("1.5 MB/s", "2:05 left").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zephyra {

class RateMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // Adds a sample; a count lower than the last one (a restart) starts the history over.
  void sample(int64_t received, Clock::time_point now);
  // Bytes per second over the last few seconds; nullopt until two samples lie far enough apart.
  std::optional<double> bytes_per_second() const;
  // Whole seconds until `total` at the current rate; nullopt without a rate or a total.
  std::optional<int64_t> seconds_left(int64_t total) const;
  // Forgets every sample: a later run's speed is its own. Costs nothing when none is kept, as
  // for every row that doesn't receive, at every display tick.
  // Its memory goes too: a finished row of a long queue keeps none.
  void reset() {
    if (samples_.capacity() != 0) samples_ = {};
  }

 private:
  struct Sample {
    Clock::time_point at;
    int64_t received;
  };
  // Oldest first, spanning at most the window below: a few dozen at the display's pace. Empty, it
  // holds no memory, as for every row of a long queue that isn't receiving.
  std::vector<Sample> samples_;
};

// "512 B/s", "12.3 KB/s", "19.2 MB/s" (units of 1024, one decimal with `decimal_point`).
std::string speed_text(double bytes_per_second, const std::string& decimal_point = ".");
// "0:07", "12:05", "1:02:03".
std::string duration_text(int64_t seconds);
// "230.4 MB", "12.0 KB", "900 B" (units of 1024, one decimal from KB on).
std::string size_text(int64_t bytes, const std::string& decimal_point = ".");

}  // namespace zephyra

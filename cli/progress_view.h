// What zephyra-cli prints while the queue runs. On a terminal every item has one line, redrawn in
// place: percentage, bytes, speed and time left. Into a file or a pipe, a line for each change of
// an item's state. Quiet, nothing but failures. At the end, a failure line (with its reason) for
// every item that did not complete and, unless quiet, a summary of the run: the bytes received in
// this run and its speed. After a signal, an unfinished item's last line says it was interrupted,
// or that it was still queued.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/transfer_rate.h"
#include "talvik_proc/status_words.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra::cli {

enum class Report { terminal, lines, quiet };

// One item's line; `rate` in bytes per second while it is receiving. `state`, when not empty,
// says what the status alone can't (an interrupted item is idle, as a starting one is).
std::string progress_line(const Tinetfile& item, std::optional<double> rate = std::nullopt,
                          std::string_view state = {});
// "failed: NAME: REASON"; the reason is the item's own, or its status in words.
std::string failure_line(const Tinetfile& item);
// "6 complete, 1 failed, 230.4 MB in 12 s, 19.2 MB/s".
std::string summary_line(int complete, int failed, int64_t bytes, double seconds);

class ProgressView {
 public:
  using Items = std::vector<std::shared_ptr<Tinetfile>>;

  ProgressView(std::FILE* out, Report report);
  void update(const Items& items);
  // The signal stopped the item: from the next update on its line says "interrupted", or
  // "queued" when no run of it had started (`ran`).
  void interrupted(const Tinetfile& item, bool ran);
  // A line of its own above the items' lines; on a terminal they are drawn again below it.
  void note(const std::string& line);
  // Failure lines and the summary; returns how many items did not complete.
  int finish(const Items& items);

 private:
  struct Track {
    RateMeter meter;  // of the bytes this run received, which never jump as a resume's start does
  };
  Track& track(const std::shared_ptr<Tinetfile>& item);
  // What the signal left of the item, empty while no signal stopped it.
  std::string_view interrupted_words(const Tinetfile& item) const;

  std::FILE* out_;
  Report report_;
  const RateMeter::Clock::time_point started_ = RateMeter::Clock::now();
  std::map<std::weak_ptr<const Tinetfile>, Track, std::owner_less<>> tracks_;
  // Items the signal stopped, with their words. The table keeps every item for the whole run.
  std::map<const Tinetfile*, std::string> interrupted_;
  std::size_t drawn_ = 0;              // lines drawn last time, terminal only
  std::vector<std::string> reported_;  // last state line per item, plain output only
};

}  // namespace zephyra::cli

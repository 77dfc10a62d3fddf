#include "talvik_proc/parts_run_class.h"

#include "platform/log/log.h"

namespace zephyra::parts {

std::size_t Run::whole_prefix(const std::unique_lock<std::mutex>&) const {
  std::size_t count = 0;
  while (count < whole_.size() && whole_[count]) ++count;
  return count;
}

bool Run::join_recorded() {
  std::size_t count;
  {
    std::unique_lock lock(mutex_);
    count = whole_prefix(lock);
  }
  if (count <= joined_) return true;
  const Joined joined = join_first(count);
  if (joined.end == Joined::End::stopped) {
    stop_lanes();
    const Status seen = item_.status.load();
    if (is_request(seen) && owns()) honour(seen);
    return false;
  }
  if (joined.end == Joined::End::whole)
    joined_ = count;
  else
    log::warn(kWhere, item_.name + ": what was recorded can't be joined yet: " + describe(joined.failure));
  return true;
}

void Run::reload_live() {
  LiveReading reading;
  try {
    reading = item_.reload_live_parts();
  } catch (...) {
    log::swallowed(kWhere);  // read again at the next turn
  }
  {
    std::lock_guard lock(mutex_);
    for (MediaPart& part : reading.parts) {
      if (part.sequence <= last_sequence_) continue;
      last_sequence_ = part.sequence;
      // A live plan has one track: its parts are numbered in it as in the whole plan.
      const auto index = static_cast<int64_t>(pieces_.size());
      pieces_.push_back({0, index, index + 1, std::move(part)});
      whole_.push_back(false);
      bytes_.push_back(0);
      missing_.push_back(pieces_.size() - 1);
    }
    live_over_ = reading.ended;
    item_.parts_total = static_cast<int64_t>(pieces_.size());
  }
  changed_.notify_all();
}

}  // namespace zephyra::parts

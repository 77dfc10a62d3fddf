#include "talvik_proc/parts_run_class.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "platform/files/files.h"
#include "platform/log/log.h"
#include "talvik_proc/part_names.h"
#include "talvik_proc/parts_run.h"
#include "talvik_proc/segment_policy.h"

namespace zephyra::parts {

bool Run::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void Run::stop_lanes() {
  std::vector<std::shared_ptr<inet::Request>> open;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    open = open_;
  }
  changed_.notify_all();
  if (service_) service_->close();  // an answer that never comes holds no stop
  for (const auto& request : open) request->close();
  for (std::thread& lane : lanes_)
    if (lane.joinable()) lane.join();
  lanes_.clear();
}

void Run::fail(const Piece& piece, Failure why) {
  {
    std::lock_guard lock(mutex_);
    why.part = piece.number;
    why.parts = static_cast<int64_t>(pieces_.size());
    if (!failed_) failed_ = std::move(why);
  }
  changed_.notify_all();
}

// One part, tried a few times; false when the lane should end (a stop, or the part failed).
bool Run::fetch_piece(const Piece& piece, PartRunHooks& hooks) {
  const std::string partial = partial_file_path(item_.path, piece.track, piece.index);
  for (int attempt = 1;; ++attempt) {
    std::string key;
    PartResult got;
    if (!piece.part.key_url.empty()) {
      PartKey fetched = keys_->get(piece.part.key_url, hooks.hold, hooks.drop);
      if (fetched.failure.kind != FailureKind::none) got.failure = std::move(fetched.failure);
      key = std::move(fetched.key);
    }
    if (got.failure.kind == FailureKind::none) got = fetch_part(*service_, piece.part, key, partial, hooks);
    {
      // The attempt's bytes count as in flight no more: as a whole part's, or not at all.
      std::unique_lock lock(mutex_);
      in_flight_ -= got.moved;
      count(lock);
    }
    // A stopped run leaves its partial file: a new run may already write under that name,
    // and truncates it anyway.
    if (got.stopped || stopping()) return false;
    if (got.failure.kind == FailureKind::none) {
      // Whole: named as a part on disk first, then in the sidecar, so the sidecar never names a
      // part that is not whole on disk.
      int error = 0;
      const bool named = guarded([&] { return files::rename(partial, part_file_path(item_.path, piece.track, piece.index), &error); });
      if (!named) {
        if (!stopping()) fail(piece, file_failure(error));
        return false;
      }
      Record taken;
      {
        std::unique_lock lock(mutex_);
        const std::size_t at = static_cast<std::size_t>(piece.number - 1);
        whole_[at] = true;
        bytes_[at] = got.bytes;
        whole_bytes_ += got.bytes;
        ++done_;
        count(lock);
        taken = record(lock);
      }
      item_.fetched += got.moved;
      const bool recorded = write_record(taken);
      if (!recorded && !stopping()) {
        fail(piece, {.kind = FailureKind::sidecar});
        return false;
      }
      if (recorded) {
        std::unique_lock lock(mutex_);
        done_recorded_ = std::max<int64_t>(done_recorded_, static_cast<int64_t>(taken.info.parts.size()));
        count(lock);
      }
      changed_.notify_all();
      return true;
    }
    guarded([&] { return files::remove(partial); });
    if (attempt == kTries || final_for_part(got.failure)) {
      log::info(kWhere, item_.name + ": segment " + std::to_string(piece.number) + " failed: " + describe(got.failure));
      fail(piece, std::move(got.failure));
      return false;
    }
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, kRetryPause * attempt, [this] { return stopping_; })) return false;
  }
}

void Run::lane(bool counted) noexcept {
  try {
    PartRunHooks hooks;
    hooks.hold = [this](const std::shared_ptr<inet::Request>& request) {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
      open_.push_back(request);
      return true;
    };
    hooks.drop = [this](const std::shared_ptr<inet::Request>& request) {
      std::lock_guard lock(mutex_);
      std::erase(open_, request);
    };
    hooks.guarded = [this](const std::function<bool()>& write) { return guarded(write); };
    hooks.moved = [this](int64_t bytes) {
      {
        std::unique_lock lock(mutex_);
        in_flight_ += bytes;
        count(lock);
      }
      std::lock_guard l(item_.io_mutex);
      if (item_.active_run == id_) mark_receiving(item_);
    };
    hooks.stopping = [this] { return stopping(); };
    for (;;) {
      Piece piece;
      {
        std::unique_lock lock(mutex_);
        // A live playlist's next parts come with its next reading.
        changed_.wait(lock, [this] { return stopping_ || failed_ || next_ < missing_.size() || live_over_; });
        if (stopping_ || failed_ || next_ >= missing_.size()) break;
        piece = pieces_[missing_[next_++]];
      }
      if (!fetch_piece(piece, hooks)) break;
    }
  } catch (...) {
    log::swallowed(kWhere);
    std::lock_guard lock(mutex_);
    if (!failed_) failed_ = Failure{.kind = FailureKind::system_error};
  }
  if (counted) HostConnections::release(host_);
  {
    std::lock_guard lock(mutex_);
    --lanes_running_;
  }
  changed_.notify_all();
}

bool Run::start_lanes() {
  const int wanted = policy_.segments.connections > 0 ? policy_.segments.connections : kPartsAtOnce;
  // A live plan's lanes wait for the parts to come.
  const int needed = plan_.live ? kMaxConnectionsPerFile : static_cast<int>(missing_.size());
  const int lanes = std::clamp<int>(wanted, 1, std::min<int>(kMaxConnectionsPerFile, needed));
  for (int i = 0; i < lanes; ++i) {
    // The first is the run's own connection; the others only while the server has room for them.
    if (i == 0)
      HostConnections::count(host_);
    else if (!HostConnections::try_add(host_))
      break;
    {
      std::lock_guard lock(mutex_);
      ++lanes_running_;
    }
    try {
      lanes_.emplace_back(&Run::lane, this, true);
    } catch (const std::system_error&) {
      log::swallowed(kWhere);
      HostConnections::release(host_);
      std::lock_guard lock(mutex_);
      --lanes_running_;
      break;
    }
  }
  return !lanes_.empty();
}

}  // namespace zephyra::parts

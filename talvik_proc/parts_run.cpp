#include "talvik_proc/parts_run_class.h"

#include <algorithm>
#include <utility>

#include "platform/files/files.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/part_names.h"
#include "talvik_proc/parts_run.h"
#include "talvik_proc/run_start.h"
#include "talvik_proc/side_files.h"

namespace zephyra::parts {

void Run::end(Status status, Failure why) {
  stop_lanes();
  if (const auto request = end_owned_run(item_, id_, status, std::move(why))) honour(*request);
}

void Run::honour(Status request) {
  stop_lanes();
  // Removed while the run still owns the item: no new run can have made these files yet.
  if (request == Status::delete_request) guarded([&] { return remove_download_files(item_.path, sidecar_); });
  std::lock_guard l(item_.io_mutex);
  if (item_.active_run != id_) return;
  honour_request(item_, request);
}

// The parts the sidecar names whole that are on disk as it says; the rest are fetched again.
void Run::take_stored() {
  const auto stored = read_sidecar(sidecar_);
  // A sidecar of another file of the same id (another quality beside it) names none of ours.
  if (!stored || stored->path != item_.path) return;
  for (const SidecarPart& part : stored->parts) {
    const auto it = std::find_if(pieces_.begin(), pieces_.end(),
                                 [&](const Piece& p) { return p.track == part.track && p.index == part.index; });
    if (it == pieces_.end()) continue;
    const std::size_t at = static_cast<std::size_t>(it - pieces_.begin());
    if (whole_[at] || files::size_of(part_file_path(item_.path, part.track, part.index)) != part.bytes) continue;
    whole_[at] = true;
    bytes_[at] = part.bytes;
  }
}

Run::Record Run::record(const std::unique_lock<std::mutex>&) {
  Record taken{{0, item_.path, item_.name, extension_of(item_.path), {}, {}, {}}, ++recorded_};
  for (std::size_t i = 0; i < pieces_.size(); ++i)
    if (whole_[i]) taken.info.parts.push_back({pieces_[i].track, pieces_[i].index, bytes_[i]});
  return taken;
}

bool Run::write_record(const Record& taken) {
  std::lock_guard lock(sidecar_mutex_);
  // A later record is on disk already: it names all this one names and more.
  if (taken.order <= written_) return true;
  if (!guarded([&] { return write_sidecar(sidecar_, taken.info); })) return false;
  written_ = taken.order;
  return true;
}

// What the row shows: the whole parts' bytes and those arriving, and the parts whole.
void Run::count(const std::unique_lock<std::mutex>&) {
  item_.received = whole_bytes_ + in_flight_;
  item_.parts_done = done_recorded_;
  note_count(item_);
}

bool Run::start() {
  pieces_ = pieces_of(plan_);
  if (item_.path.empty() || pieces_.empty()) {
    end(Status::no_source, {.kind = FailureKind::no_stream});
    return false;
  }
  service_ = start_run_service(item_, id_, policy_.receive_limit);
  if (!service_) return false;
  keys_ = std::make_unique<KeyRing>(service_);
  // A file joined by an earlier run, its sidecar saying so: nothing is missing.
  if (const auto stored = read_sidecar(sidecar_);
      stored && stored->path == item_.path && stored->parts.empty() && stored->total > 0 &&
      files::size_of(item_.path) == stored->total) {
    item_.total = stored->total;
    item_.received = stored->total;
    end(Status::complete);
    return false;
  }
  whole_.assign(pieces_.size(), false);
  bytes_.assign(pieces_.size(), 0);
  take_stored();
  int64_t known = 0;
  bool all_known = true;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (whole_[i]) {
      whole_bytes_ += bytes_[i];
      ++done_;
      ++done_recorded_;
    } else {
      missing_.push_back(i);
    }
    all_known = all_known && pieces_[i].part.length >= 0;
    known += std::max<int64_t>(pieces_[i].part.length, 0);
  }
  item_.parts_total = static_cast<int64_t>(pieces_.size());
  // A live stream's size is never known before it ends.
  item_.total = all_known && !plan_.live ? known : 0;
  // Read again only where its parts' numbers can go on: a live plan of one track.
  live_over_ = !plan_.live || !item_.reload_live_parts || plan_.tracks.size() != 1;
  for (const Piece& piece : pieces_) last_sequence_ = std::max(last_sequence_, piece.part.sequence);
  Record first;
  {
    std::unique_lock lock(mutex_);
    count(lock);
    first = record(lock);
  }
  // Lines of parts not on disk as they said go before any part is fetched again.
  if (!write_record(first)) {
    if (owns()) end(Status::open_failed, {.kind = FailureKind::sidecar});
    return false;
  }
  return true;
}

bool Run::watch_lanes() {
  using Clock = std::chrono::steady_clock;
  const auto every = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::clamp(plan_.target_seconds, kFewestReloadSeconds, kMostReloadSeconds)));
  auto next_reload = Clock::now() + every;
  for (;;) {
    const Status seen = item_.status.load();
    if (is_request(seen)) {
      stop_lanes();
      if (owns()) honour(seen);
      return false;
    }
    if (!owns()) {
      stop_lanes();
      return false;
    }
    std::unique_lock lock(mutex_);
    if (failed_) {
      const Failure why = *failed_;
      lock.unlock();
      end(status_for(why), why);
      return false;
    }
    if (done_ == static_cast<int64_t>(pieces_.size()) && live_over_) break;
    if (!live_over_ && Clock::now() >= next_reload) {
      lock.unlock();
      if (!join_recorded()) return false;
      reload_live();
      next_reload = Clock::now() + every;
      continue;
    }
    if (lanes_running_ == 0) {
      // Every lane ended and parts are missing: the lanes were stopped or could not go on.
      lock.unlock();
      end(Status::incomplete, {.kind = FailureKind::system_error});
      return false;
    }
    changed_.wait_for(lock, kLook);
  }
  stop_lanes();
  return true;
}

void Run::fetch_pieces() {
  if (!missing_.empty() || plan_.live) {
    if (!start_lanes()) return end(Status::incomplete, {.kind = FailureKind::system_error});
    if (!watch_lanes()) return;
  }
  join();
}

void Run::perform() {
  if (!start()) return;
  fetch_pieces();
}

}  // namespace zephyra::parts

namespace zephyra {

void run_parts(const std::shared_ptr<Tinetfile>& item, uint64_t run, const RunPolicy& policy) {
  parts::Run(item, run, policy).perform();
}

}  // namespace zephyra

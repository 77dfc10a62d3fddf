#include "talvik_proc/parts_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/media/media_join.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/part_fetch.h"
#include "talvik_proc/part_key.h"
#include "talvik_proc/part_names.h"
#include "talvik_proc/run_start.h"
#include "talvik_proc/segment_policy.h"
#include "talvik_proc/side_files.h"
#include "talvik_proc/sidecar.h"

namespace zephyra {

namespace {

constexpr const char* kWhere = "parts";
// A part is tried this often before the item fails, with a short pause growing between tries.
constexpr int kTries = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(300);
// How soon the run's thread sees a stop while the parts come in or the join runs.
constexpr auto kLook = std::chrono::milliseconds(100);
// A live playlist is read again about every target duration, within these bounds.
constexpr double kFewestReloadSeconds = 0.05;
constexpr double kMostReloadSeconds = 30;

// One request of the plan: its track, its place in the track (the init first), and its number
// among all the plan's requests, counted from 1 as the failure names it.
struct Piece {
  int track = 0;
  int64_t index = 0;
  int64_t number = 0;
  MediaPart part;
};

std::vector<Piece> pieces_of(const PartPlan& plan) {
  std::vector<Piece> pieces;
  for (std::size_t t = 0; t < plan.tracks.size(); ++t) {
    const MediaTrack& track = plan.tracks[t];
    int64_t index = 0;
    const auto add = [&](const MediaPart& part) {
      pieces.push_back({static_cast<int>(t), index++, static_cast<int64_t>(pieces.size()) + 1, part});
    };
    if (track.init) add(*track.init);
    for (const MediaPart& part : track.parts) add(part);
  }
  return pieces;
}

// A part's trouble that another try can't mend: the disk's, or a key that doesn't fit.
bool final_for_part(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::disk_full:
    case FailureKind::file_error:
    case FailureKind::file_in_use:
    case FailureKind::transport:
    case FailureKind::system_error:
      return true;
    default:
      return false;
  }
}

// The item's end for a part's failure: cut short, or refused before its bytes.
Status status_for(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::cut_short:
    case FailureKind::too_long:
    case FailureKind::disk_full:
    case FailureKind::file_error:
    case FailureKind::system_error:
      return Status::incomplete;
    default:
      return Status::open_failed;
  }
}

class PartsRun {
 public:
  PartsRun(std::shared_ptr<Tinetfile> item, uint64_t id, const RunPolicy& policy)
      : keep_(std::move(item)), item_(*keep_), plan_(*item_.plan), id_(id), policy_(policy),
        sidecar_(sidecar_path(folder_of(item_.path), item_.id)), host_(host_of(first_url())) {}
  ~PartsRun() { stop_lanes(); }
  PartsRun(const PartsRun&) = delete;
  PartsRun& operator=(const PartsRun&) = delete;

  void perform();

 private:
  struct Record {
    SidecarInfo info;
    uint64_t order = 0;
  };

  // The parts' server, which the per-server count is of: often not the playlist's.
  std::string first_url() const {
    const auto pieces = pieces_of(plan_);
    return pieces.empty() ? std::string() : pieces.front().part.url;
  }
  bool owns() { return run_owns(item_, id_); }
  template <class Fn>
  bool guarded(Fn&& write) {
    return write_as_owner(item_, id_, std::forward<Fn>(write));
  }
  void end(Status status, Failure why = {});
  void honour(Status request);
  bool start();
  void take_stored();
  bool write_record(const Record& record);
  Record record(const std::unique_lock<std::mutex>&);
  void count(const std::unique_lock<std::mutex>&);
  bool start_lanes();
  void lane(bool counted) noexcept;
  void fetch_pieces();
  bool fetch_piece(const Piece& piece, PartRunHooks& hooks);
  void fail(const Piece& piece, Failure why);
  bool stopping();
  void stop_lanes();
  // False when the run was stopped or ended meanwhile.
  bool watch_lanes();
  // How a join of the first parts ended.
  struct Joined {
    enum class End { whole, failed, stopped } end = End::failed;
    Failure failure;  // failed
  };
  Joined join_first(std::size_t count);
  void join();
  Failure lay_track(int track, const std::vector<Piece>& pieces, const std::vector<int64_t>& bytes,
                    std::vector<std::string>& inputs);
  void forget_parts();
  // A live plan: the playlist read again, its new parts (by sequence number) added to fetch.
  void reload_live();
  // A live plan: the parts whole from the first on joined into the item's file, so a stop
  // leaves a playable file of what was recorded; false when the run was stopped meanwhile.
  bool join_recorded();
  std::size_t whole_prefix(const std::unique_lock<std::mutex>&) const;

  std::shared_ptr<Tinetfile> keep_;  // the item lives as long as its run
  Tinetfile& item_;
  const PartPlan& plan_;  // the item's, fixed while it is shared
  const uint64_t id_;
  const RunPolicy policy_;
  const std::string sidecar_;
  const std::string host_;
  // Fixed before the lanes start; then under mutex_, since a live plan's grow at the end.
  std::vector<Piece> pieces_;
  std::shared_ptr<inet::Service> service_;
  std::unique_ptr<KeyRing> keys_;

  // Lock order: mutex_ is never held while an item lock is taken, nor across a file or the
  // network. Lanes hold the item's write_mutex (then io_mutex) for their writes, as the run does.
  std::mutex mutex_;
  std::condition_variable changed_;  // a part became whole, a lane ended or failed, a stop
  std::vector<bool> whole_;          // mutex_: by piece
  std::vector<int64_t> bytes_;       // mutex_: by piece, what its whole part file holds
  std::vector<std::size_t> missing_; // mutex_: pieces to fetch, in order
  std::size_t next_ = 0;             // mutex_: the next of missing_ a lane takes
  int64_t whole_bytes_ = 0;          // mutex_
  int64_t in_flight_ = 0;            // mutex_: bytes of the parts arriving
  int64_t done_ = 0;                 // mutex_: pieces whole
  // mutex_: pieces the sidecar on disk names whole, what the row shows: a stop before a part's
  // line is written leaves it to be fetched again, so it was never done.
  int64_t done_recorded_ = 0;
  int lanes_running_ = 0;            // mutex_
  bool stopping_ = false;            // mutex_
  std::optional<Failure> failed_;    // mutex_: the first part that failed for good
  std::vector<std::shared_ptr<inet::Request>> open_;  // mutex_: requests of the lanes, closed at a stop
  uint64_t recorded_ = 0;            // mutex_: the order of the last Record taken
  bool live_over_ = false;           // mutex_: a live playlist has ended (or the plan is not live)

  std::mutex sidecar_mutex_;  // held while the sidecar is written; taken without mutex_
  uint64_t written_ = 0;      // sidecar_mutex_: the order of the Record on disk

  std::vector<std::thread> lanes_;  // the run's thread only; joined by stop_lanes
  int64_t last_sequence_ = 0;       // the run's thread: a live plan's newest part
  std::size_t joined_ = 0;          // the run's thread: the parts the item's file holds, live
};

void PartsRun::end(Status status, Failure why) {
  stop_lanes();
  if (const auto request = end_owned_run(item_, id_, status, std::move(why))) honour(*request);
}

void PartsRun::honour(Status request) {
  stop_lanes();
  // Removed while the run still owns the item: no new run can have made these files yet.
  if (request == Status::delete_request) guarded([&] { return remove_download_files(item_.path, sidecar_); });
  std::lock_guard l(item_.io_mutex);
  if (item_.active_run != id_) return;
  honour_request(item_, request);
}

// The parts the sidecar names whole that are on disk as it says; the rest are fetched again.
void PartsRun::take_stored() {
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

PartsRun::Record PartsRun::record(const std::unique_lock<std::mutex>&) {
  Record taken{{0, item_.path, item_.name, extension_of(item_.path), {}, {}, {}}, ++recorded_};
  for (std::size_t i = 0; i < pieces_.size(); ++i)
    if (whole_[i]) taken.info.parts.push_back({pieces_[i].track, pieces_[i].index, bytes_[i]});
  return taken;
}

bool PartsRun::write_record(const Record& taken) {
  std::lock_guard lock(sidecar_mutex_);
  // A later record is on disk already: it names all this one names and more.
  if (taken.order <= written_) return true;
  if (!guarded([&] { return write_sidecar(sidecar_, taken.info); })) return false;
  written_ = taken.order;
  return true;
}

// What the row shows: the whole parts' bytes and those arriving, and the parts whole.
void PartsRun::count(const std::unique_lock<std::mutex>&) {
  item_.received = whole_bytes_ + in_flight_;
  item_.parts_done = done_recorded_;
}

bool PartsRun::start() {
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

bool PartsRun::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void PartsRun::stop_lanes() {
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

void PartsRun::fail(const Piece& piece, Failure why) {
  {
    std::lock_guard lock(mutex_);
    why.part = piece.number;
    why.parts = static_cast<int64_t>(pieces_.size());
    if (!failed_) failed_ = std::move(why);
  }
  changed_.notify_all();
}

// One part, tried a few times; false when the lane should end (a stop, or the part failed).
bool PartsRun::fetch_piece(const Piece& piece, PartRunHooks& hooks) {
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

void PartsRun::lane(bool counted) noexcept {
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

bool PartsRun::start_lanes() {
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
      lanes_.emplace_back(&PartsRun::lane, this, true);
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

bool PartsRun::watch_lanes() {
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

void PartsRun::fetch_pieces() {
  if (!missing_.empty() || plan_.live) {
    if (!start_lanes()) return end(Status::incomplete, {.kind = FailureKind::system_error});
    if (!watch_lanes()) return;
  }
  join();
}

// A track as one local file: its only part as it is, else its parts laid end to end. No track
// of these pieces: no input.
Failure PartsRun::lay_track(int track, const std::vector<Piece>& pieces, const std::vector<int64_t>& bytes,
                            std::vector<std::string>& inputs) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].track != track) continue;
    parts.push_back(part_file_path(item_.path, track, pieces[i].index));
    // A part changed on disk since it was whole is fetched again by the next run, which
    // measures each against the sidecar.
    if (files::size_of(parts.back()) != bytes[i]) return {.kind = FailureKind::file_changed};
  }
  if (parts.empty()) return {};
  if (parts.size() == 1) {
    inputs.push_back(parts.front());
    return {};
  }
  const std::string laid = track_file_path(item_.path, track);
  std::unique_ptr<files::OutputFile> out;
  int error = 0;
  bool ok = guarded([&] {
    out = files::OutputFile::create(laid);
    error = errno;
    return out != nullptr;
  });
  for (std::size_t i = 0; ok && i < parts.size(); ++i) {
    const auto in = files::OutputFile::open_read_write(parts[i]);
    ok = in && guarded([&] {
      if (out->append_from(*in, 0, in->size())) return true;
      error = out->last_error();
      return false;
    });
  }
  if (!ok) return file_failure(error == 0 ? EIO : error);
  inputs.push_back(laid);
  return {};
}

// The parts' files and the sidecar's lines of them go once the joined file is whole: the
// sidecar first, so a kill between never leaves it naming parts that are gone.
void PartsRun::forget_parts() {
  guarded([&] {
    SidecarInfo info{files::size_of(item_.path), item_.path, item_.name, extension_of(item_.path), {}, {}, {}};
    return write_sidecar(sidecar_, info) && remove_side_files(item_.path);
  });
}

PartsRun::Joined PartsRun::join_first(std::size_t count) {
  std::vector<Piece> pieces;
  std::vector<int64_t> bytes;
  {
    std::lock_guard lock(mutex_);
    pieces.assign(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(count));
    bytes.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  }
  std::vector<std::string> inputs;
  Joined result;
  for (std::size_t t = 0; t < plan_.tracks.size() && result.failure.kind == FailureKind::none; ++t)
    result.failure = lay_track(static_cast<int>(t), pieces, bytes, inputs);
  if (result.failure.kind == FailureKind::none) {
    media::JoinRequest request{inputs, item_.path, plan_.title, plan_.audio_only};
    std::atomic<bool> stop{false};
    media::JoinResult joined;
    // The join runs on a thread of its own, so the run's thread sees a stop and ends it soon.
    std::mutex over_mutex;
    std::condition_variable over_changed;
    bool over = false;  // over_mutex
    std::thread joining;
    try {
      joining = std::thread([&] {
        joined = media::join_media(request, &stop);
        std::lock_guard lock(over_mutex);
        over = true;
        over_changed.notify_all();
      });
    } catch (const std::system_error&) {
      log::swallowed(kWhere);
      joined = media::join_media(request, &stop);  // no thread: a stop waits for the join
    }
    if (joining.joinable()) {
      for (;;) {
        {
          std::unique_lock lock(over_mutex);
          if (over_changed.wait_for(lock, kLook, [&] { return over; })) break;
        }
        if (is_request(item_.status.load()) || !owns()) stop = true;
      }
      joining.join();
    }
    if (!joined.ok) result.failure = {.kind = FailureKind::join_failed, .detail = joined.reason};
  }
  guarded([&] {
    for (std::size_t t = 0; t < plan_.tracks.size(); ++t) files::remove(track_file_path(item_.path, static_cast<int>(t)));
    return true;
  });
  if (is_request(item_.status.load()) || !owns()) {
    result.end = Joined::End::stopped;
    return result;
  }
  result.end = result.failure.kind == FailureKind::none ? Joined::End::whole : Joined::End::failed;
  return result;
}

void PartsRun::join() {
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    count = pieces_.size();
  }
  const Joined joined = join_first(count);
  if (joined.end == Joined::End::stopped) {
    const Status seen = item_.status.load();
    if (is_request(seen) && owns()) honour(seen);
    return;
  }
  if (joined.end == Joined::End::failed) return end(Status::incomplete, joined.failure);
  const int64_t size = files::size_of(item_.path);
  forget_parts();
  {
    std::lock_guard l(item_.io_mutex);
    if (item_.active_run != id_) return;
    item_.total = size;
    item_.received = size;
    item_.in_file = size;
  }
  end(Status::complete_new);
}

std::size_t PartsRun::whole_prefix(const std::unique_lock<std::mutex>&) const {
  std::size_t count = 0;
  while (count < whole_.size() && whole_[count]) ++count;
  return count;
}

bool PartsRun::join_recorded() {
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

void PartsRun::reload_live() {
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

void PartsRun::perform() {
  if (!start()) return;
  fetch_pieces();
}

}  // namespace

void run_parts(const std::shared_ptr<Tinetfile>& item, uint64_t run, const RunPolicy& policy) {
  PartsRun(item, run, policy).perform();
}

}  // namespace zephyra

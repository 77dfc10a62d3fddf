#include "talvik_proc/segments.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/files/files.h"
#include "platform/log/log.h"
#include "talvik_proc/answer_check.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/side_files.h"
#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra {

namespace {

constexpr const char* kWhere = "segments";
// A wait for a part's bytes is this short, so a run sees a pause or a delete soon.
constexpr auto kJoinWait = std::chrono::milliseconds(100);
// Parts refused or cut before the run stops adding connections.
constexpr int kMostFailures = 3;
constexpr int64_t kJoinStep = int64_t{8} << 20;
// A throttle's burst is a round number of bytes: what a connection gets at once falls short of
// it by its answer's headers and a few pages, which follow a moment later (nginx's limit_rate).
constexpr int64_t kBurstGrain = 64 << 10;
// Bytes an answer brings this soon after its headers came at once, ahead of any throttle.
constexpr auto kBurstSpan = std::chrono::milliseconds(50);

}  // namespace

struct Segments::Lane {
  explicit Lane(int64_t at) : start(at) {}
  const int64_t start;
  enum class State { opening, running, finished, stopped };
  State state = State::opening;               // plan_mutex_
  int64_t reserved = 0;                       // plan_mutex_: bytes from start taken for writing
  int64_t done = 0;                           // plan_mutex_: bytes from start in the side file
  std::shared_ptr<inet::Request> request;     // plan_mutex_: while the part is fetched
  std::shared_ptr<files::OutputFile> file;    // plan_mutex_: set once, then kept
  Clock::time_point last_byte;                // plan_mutex_: when its last bytes came
  bool taken_over = false;                    // plan_mutex_: a held part's rest, handed over
  bool refused = false;                       // plan_mutex_: its answer came after its rest moved on
  std::chrono::steady_clock::time_point answered;  // plan_mutex_: when its answer's headers came
  int64_t early = 0;                          // plan_mutex_: bytes within kBurstSpan of that
};

namespace {

// A file large enough for parts from a server that needed several connections last time starts
// with as many; a number the user chose is used as it stands.
int connections_to_start(const SegmentPolicy& policy, int64_t total, const ServerNeeds* needs, const std::string& host) {
  if (policy.connections != 0 || needs == nullptr || total < policy.min_left) return 1;
  return std::max(needs->connections_for(host), 1);
}

}  // namespace

Segments::Segments(SegmentContext context, SegmentPolicy policy, bool may_add, std::shared_ptr<ServerNeeds> needs)
    : context_(std::move(context)),
      policy_(policy),
      host_(host_of(context_.item->url)),
      sidecar_path_(sidecar_path(folder_of(context_.item->path), context_.item->id)),
      most_(policy.connections == 0 ? kMaxConnectionsPerFile : policy.connections),
      needs_(std::move(needs)),
      started_at_once_(connections_to_start(policy, context_.total, needs_.get(), host_) > 1),
      window_start_(Clock::now()),
      steps_(policy, most_, may_add, connections_to_start(policy, context_.total, needs_.get(), host_)),
      // The run's receive limit too: the added connections share it with the main one.
      service_(context_.service ? std::make_shared<inet::Service>(context_.service->agent(),
                                                                 context_.service->receive_limit())
                                : std::make_shared<inet::Service>(std::string())) {
  // The file's bytes are the main connection's: a resumed file's, before it writes any more.
  main_reserved_ = main_from_ = context_.item->in_file.load();
  // A file too small for another connection is never measured on a clock of its own.
  if (!steps_.adding() || context_.total < policy_.min_left) return;
  try {
    measurer_ = std::thread(&Segments::measure_thread, this);
  } catch (const std::system_error&) {
    log::swallowed(kWhere);  // no thread: the run's reads measure alone
  }
}

// A throttled connection may wait a second for its next bytes, and the run's thread with it: the
// windows end on this clock instead.
void Segments::measure_thread() noexcept {
  try {
    Lock lock(plan_mutex_);
    while (!stopping_) {
      // While connections may be added, often enough to see a stall soon after it begins.
      const auto wait = steps_.adding() ? std::min(steps_.next_window(), policy_.stall) / 4 : steps_.next_window() / 2;
      measure_wake_.wait_for(lock, std::max(wait, std::chrono::milliseconds(1)));
      if (stopping_) break;
      Later later;
      step(lock, context_.item->in_file.load(), later);
      lock.unlock();
      carry_out(std::move(later));
      lock.lock();
    }
  } catch (...) {
    log::swallowed(kWhere);
  }
}

Segments::~Segments() { stop(); }

bool Segments::owns() const {
  std::lock_guard lock(context_.item->io_mutex);
  return context_.item->active_run == context_.run;
}

template <class Fn>
bool Segments::guarded(Fn&& write) {
  std::lock_guard w(context_.item->write_mutex);
  return owns() && write();
}

int64_t Segments::end_of(const Lock&, const Lane& lane) const {
  const auto next = std::upper_bound(parts_.begin(), parts_.end(), lane.start,
                                     [](int64_t at, const auto& part) { return at < part->start; });
  return next == parts_.end() ? context_.total : (*next)->start;
}

int Segments::open_connections(const Lock&) const {
  int open = (main_open_ ? 1 : 0) + opening_;
  for (const auto& part : parts_)
    if (part->state == Lane::State::running) ++open;
  return open;
}

// The sidecar names the parts before a side file exists and after it is gone, so a kill leaves
// no side file the next run does not know of: a Record is written before the thread that took
// it opens a new part's file or removes a dropped one.
Segments::Record Segments::record(const Lock&) {
  Record taken{context_.sidecar, ++recorded_};
  taken.info.segments.clear();
  for (const auto& part : parts_) taken.info.segments.push_back({part->start, part->done});
  return taken;
}

void Segments::write_record(const Record& record) {
  std::lock_guard lock(sidecar_mutex_);
  // A later plan is on disk already: it says all this one says and more.
  if (record.order <= written_) return;
  if (guarded([&] { return write_sidecar(sidecar_path_, record.info); }))
    written_ = record.order;
  else
    log::warn(kWhere, "the sidecar could not be written");
}

void Segments::drop(const Lock& lock, const std::shared_ptr<Lane>& lane, Later& later) {
  const auto it = std::find(parts_.begin(), parts_.end(), lane);
  if (it == parts_.end()) return;
  parts_.erase(it);
  later.record = record(lock);
  later.dropped.push_back({lane->start, lane->file});
}

void Segments::carry_out(Later later) {
  if (later.record) write_record(*later.record);
  for (const Dropped& part : later.dropped) {
    // A folder made read-only keeps the name; the bytes at least go.
    if (!files::remove(side_file_path(context_.item->path, part.start)) && part.file && owns())
      part.file->truncate_to_start();
  }
  for (const std::string& note : later.notes) log::info(kWhere, note);
}

void Segments::restore(const std::vector<SidecarSegment>& stored, int64_t prefix) {
  {
    // Nothing is added while the side files are read: the plan takes them in as one step.
    Lock lock(plan_mutex_);
    main_reserved_ = prefix;
    restoring_ = true;
  }
  // Parts from another version can't be told apart without a validator: none is reused then.
  const bool reusable = !context_.validator.empty();
  std::vector<std::shared_ptr<Lane>> found;
  for (std::size_t i = 0; reusable && i < stored.size(); ++i) {
    const int64_t start = stored[i].start;
    const int64_t end = i + 1 < stored.size() ? stored[i + 1].start : context_.total;
    if (start <= prefix || end > context_.total || start >= end) continue;
    // Only a file of ours that nothing else names (a link put in its place is never opened),
    // holding at least what the sidecar says it held and no more than its part: else the part
    // is fetched again.
    auto file = files::OutputFile::open_read_write(side_file_path(context_.item->path, start));
    const int64_t size = file ? file->size() : -1;
    if (size < stored[i].held || size > end - start) {
      log::warn(kWhere, "a side file of " + context_.item->name + " is not the one written: fetched again");
      continue;
    }
    auto lane = std::make_shared<Lane>(start);
    lane->done = lane->reserved = size;
    lane->state = size == end - start ? Lane::State::finished : Lane::State::stopped;
    lane->file = std::move(file);
    found.push_back(std::move(lane));
  }
  std::vector<int64_t> kept;
  Record taken;
  {
    Lock lock(plan_mutex_);
    // A part committed meanwhile was checked against none of these: commit() refuses while
    // restoring, so only one answered before restore() began can be here.
    parts_.insert(parts_.end(), found.begin(), found.end());
    std::sort(parts_.begin(), parts_.end(), [](const auto& a, const auto& b) { return a->start < b->start; });
    // A part left out hands its bytes to the part before it (or to the main connection).
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      const int64_t end = end_of(lock, *parts_[i]);
      if (parts_[i]->state == Lane::State::finished && parts_[i]->done != end - parts_[i]->start)
        parts_[i]->state = Lane::State::stopped;
      kept.push_back(parts_[i]->start);
    }
    restoring_ = false;
    taken = record(lock);
  }
  // Bytes found beside the file were received as much as the file's.
  for (const auto& lane : found) context_.item->received += lane->done;
  note_count(*context_.item);
  write_record(taken);
  remove_side_files(context_.item->path, kept);
  if (!kept.empty()) log::info(kWhere, "reused " + std::to_string(kept.size()) + " part(s) of " + context_.item->name);
}

void Segments::set_main_open(bool open, std::shared_ptr<inet::Request> request) {
  Lock lock(plan_mutex_);
  main_open_ = open;
  main_request_ = open ? std::move(request) : nullptr;
  // A main connection opened again starts at the file's end, its bursts counted from there.
  if (open) main_reserved_ = main_from_ = std::max(main_reserved_, context_.item->in_file.load());
  changed_.notify_all();
}

int64_t Segments::reserve_main(int64_t position, int64_t want) {
  Lock lock(plan_mutex_);
  const auto first = std::upper_bound(parts_.begin(), parts_.end(), position,
                                      [](int64_t at, const auto& part) { return at < part->start; });
  const int64_t end = first == parts_.end() ? context_.total : (*first)->start;
  const int64_t allowed = std::clamp<int64_t>(end - position, 0, want);
  main_reserved_ = std::max(main_reserved_, position + allowed);
  return allowed;
}

bool Segments::part_at(int64_t position) const {
  Lock lock(plan_mutex_);
  return !parts_.empty() && parts_.front()->start <= position;
}

Segments::Join Segments::join(int64_t position, files::OutputFile& out, int& error) {
  Lock lock(plan_mutex_);
  if (parts_.empty() || parts_.front()->start > position) return Join::taken;
  const std::shared_ptr<Lane> head = parts_.front();
  const int64_t offset = position - head->start;
  // At most a step at a time: the parts' writes wait for the item's write lock meanwhile.
  const int64_t ready = std::min(head->done - offset, kJoinStep);
  if (ready > 0) {
    const std::shared_ptr<files::OutputFile> file = head->file;
    lock.unlock();
    Tinetfile& item = *context_.item;
    const bool joined = file && guarded([&] {
      if (!out.append_from(*file, offset, ready)) return false;
      item.in_file += ready;  // `received` counted them as they came
      // Joined bytes leave the side file at once, so the file and its parts never need much
      // more room than the stream itself. Where the file system can't, they stay until the drop.
      file->release(offset, ready);
      return true;
    });
    if (joined) return Join::progressed;
    error = out.last_error();
    return Join::failed;
  }
  const bool used_up = offset == end_of(lock, *head) - head->start;
  // Used up, or its connection is gone (the main connection fetches the rest of it).
  if ((head->state == Lane::State::finished && used_up) || head->state == Lane::State::stopped) {
    Later later;
    drop(lock, head, later);
    lock.unlock();
    carry_out(std::move(later));
    return Join::taken;
  }
  changed_.wait_for(lock, kJoinWait);
  return Join::waiting;
}

void Segments::count_moved(int64_t bytes) {
  note_moved(bytes);
  if (bytes > 0) main_moved_at_ = Clock::now().time_since_epoch().count();
}

void Segments::note_moved(int64_t bytes) {
  if (bytes <= 0) return;
  moved_ += bytes;
  last_moved_ = Clock::now().time_since_epoch().count();
}

void Segments::tick(int64_t position) {
  Later later;
  {
    Lock lock(plan_mutex_);
    step(lock, position, later);
  }
  carry_out(std::move(later));
}

void Segments::step(const Lock& lock, int64_t position, Later& later) {
  context_.item->connections = open_connections(lock);  // for the item's details
  if (stopping_ || opening_ > 0 || restoring_) return;
  // A part whose connection was cut (or that a killed run left) goes on before any new one.
  if (failures_ < kMostFailures && open_connections(lock) < most_) {
    for (const auto& part : parts_) {
      if (part->state != Lane::State::stopped || part->start <= position) continue;
      if (!HostConnections::try_add(host_)) return;
      const int64_t from = part->start + part->done;
      part->state = Lane::State::opening;
      ++opening_;
      launch(lock, part, from, false);
      return;
    }
  }
  // A part that ended leaves its connection's place to the largest stretch left: the number
  // found to help stays until the end. The number a server needed last time is opened at once.
  // Several opened at once share the stretches evenly: behind a throttle that sends each
  // connection's first second at once, no part is left longer than the others' bursts. The
  // last is longer by a spare the first to end share out (tail_spare).
  if (const int want = steps_.kept() - open_connections(lock); want > 0) {
    const int64_t spare = tail_spare(lock, want + 1);
    // Only for a file started with what its server needed: one still finding its number gains
    // more from new answers' bursts where more of them end within theirs (limit_rate_after).
    const int64_t ahead = started_at_once_ || ramp_over_ ? early_bytes_ : 0;
    if (add_connection(lock, want + 1, spare, ahead)) {
      for (int ways = want; ways >= 2 && add_connection(lock, ways, spare, ahead); --ways) {
      }
      return;
    }
  }
  const auto now = Clock::now();
  const auto span = now - window_start_;
  const int64_t moved = moved_.load();
  // Held: bytes came in this window, then none for a stall, from every connection the last step
  // added as well (a step is judged once each has brought its first burst).
  const bool held = moved > window_bytes_ && span >= policy_.stall &&
                    now - Clock::time_point(Clock::duration(last_moved_.load())) >= policy_.stall &&
                    std::all_of(stepped_.begin(), stepped_.end(), [](const auto& lane) { return lane->done > 0; });
  // Each new connection brought a burst as large as the first one's: judged now, without
  // waiting for the stall that follows it.
  const auto brought_burst = [&](const std::shared_ptr<Lane>& lane) {
    return lane->done >= first_burst_ - first_burst_ / 8 && lane->done <= first_burst_ + first_burst_ / 8;
  };
  const bool brought =
      first_burst_ > 0 && !stepped_.empty() && std::all_of(stepped_.begin(), stepped_.end(), brought_burst);
  if (span < steps_.next_window() && !held && !brought) return;
  const double seconds = std::chrono::duration<double>(span).count();
  const double rate = static_cast<double>(moved - window_bytes_) / seconds;
  if (held) note_burst(lock, moved - window_bytes_);
  // The server gives every new connection the first one's burst (nginx's limit_rate and
  // limit_rate_after alike); whether each gets it again and again, only its next tells.
  if (brought) burst_shared_ = true, burst_ = first_burst_;
  window_start_ = now;
  window_bytes_ = moved;
  const int open = open_connections(lock);
  // A new part fetched whole within the window was as quick as its length let it be: only those
  // still running tell a rate, and none left running means the step was no slower than the first.
  double added_each = 0;
  int running = 0, whole = 0;
  for (const auto& lane : stepped_) {
    if (lane->state == Lane::State::running) added_each += static_cast<double>(lane->done), ++running;
    if (lane->state == Lane::State::finished) ++whole;
  }
  if (running > 0) added_each /= running * seconds;
  else if (whole > 0) added_each = std::numeric_limits<double>::infinity();
  stepped_.clear();
  const int step = steps_.window(rate, added_each, open, context_.total - position, held || brought,
                                 burst_shared_ || burst_repeated_ ? burst_unit(lock) : 0);
  if (steps_.verdict() == ConnectionSteps::Verdict::stopped)
    later.notes.push_back(std::to_string(steps_.judged()) + " connection(s) more did not raise the rate of " +
                          context_.item->name + " enough: " + std::to_string(open) + " open");
  int added = 0;
  while (added < step && add_connection(lock)) ++added;
  steps_.added(added, open);
  if (open_connections(lock) >= most_ || steps_.verdict() == ConnectionSteps::Verdict::stopped || !steps_.adding())
    ramp_over_ = true;
}

// Connections that end together leave every side file to be joined after the last byte: the last
// stretch of several opened at once is longer by this much, for the connections that end first
// to share out while the file joins the parts before it.
int64_t Segments::tail_spare(const Lock&, int ways) const {
  // Only the file's first split: later ones share what is left of a stretch evenly.
  if (ways < 3 || !parts_.empty() || !pending_.empty()) return 0;
  // Each share out starts with a burst behind nginx's limit_rate (its first 2 MiB at once): what
  // is left after the bursts lasts about as long as the joins.
  const int64_t spare = 4 * policy_.min_part * ways;
  // A file that short is over before a join could overlap it.
  return spare * 4 <= context_.total - main_reserved_ ? spare : 0;
}

// Splits the largest stretch still to fetch; all but its first `ways`-th (of what is left once
// `spare` bytes at its end are set aside) goes to a new connection, whose answer may bring
// `ahead` bytes at once.
bool Segments::add_connection(const Lock& lock, int ways, int64_t spare, int64_t ahead) {
  if (failures_ >= kMostFailures || open_connections(lock) >= most_) return false;
  // Parts still being opened already claim their place: they are split like the others.
  std::vector<int64_t> bounds = pending_;
  for (const auto& part : parts_) bounds.push_back(part->start);
  std::sort(bounds.begin(), bounds.end());
  const auto next_bound = [&](int64_t at) {
    const auto next = std::upper_bound(bounds.begin(), bounds.end(), at);
    return next == bounds.end() ? context_.total : *next;
  };
  int64_t best_from = 0, best_size = 0, best_origin = 0;
  bool best_held = false, best_main = false;
  bool best_runs = false;  // its connection already brings bytes
  const auto consider = [&](int64_t origin, int64_t from, int64_t end, bool held, bool runs) {
    if (end - from > best_size)
      best_origin = origin, best_from = from, best_size = end - from, best_held = held, best_main = false,
      best_runs = runs;
  };
  const auto now = Clock::now();
  const auto main_quiet = now - Clock::time_point(Clock::duration(main_moved_at_.load()));
  if (main_open_) {
    // A part handed its rest starts where it stands.
    consider(main_from_, main_reserved_, next_bound(main_reserved_ - 1), burst_in(lock, main_reserved_ - main_from_, main_quiet), true);
    best_main = best_size > 0;
  }
  for (const auto& part : parts_)
    if (part->state == Lane::State::running)
      consider(part->start, part->start + part->reserved, next_bound(part->start),
               part->reserved == part->done && burst_in(lock, part->done, now - part->last_byte), true);
  for (const int64_t start : pending_) consider(start, start, next_bound(start), false, false);
  // Into as many as the stretch holds parts of min_part, at least two.
  const int64_t shared = best_size - std::clamp<int64_t>(spare, 0, best_size / 2);
  int64_t kept = shared / std::clamp<int64_t>(ways, 2, std::max<int64_t>(shared / policy_.min_part, 2));
  // A new answer's first burst puts it ahead of the connection already running: that one keeps
  // less, so both end together; at least half its share, since behind a server that sends
  // far more at once, every new answer's burst is worth a part of its own.
  if (best_runs) kept = std::max(kept - std::min(ahead, kept / 2), policy_.min_part);
  const int64_t unit = burst_unit(lock);
  if (!ramp_over_ && best_held && unit >= policy_.min_part &&
      (burst_repeated_ || (burst_shared_ && best_from - best_origin <= unit))) {
    // While the file ramps up, its connection has its burst: it keeps the rest of that burst
    // and no more, the others' first bursts bring the rest now instead of its own after the
    // pause. Beyond its first burst only where bursts repeat: behind limit_rate_after the next
    // ones are a trickle's. At a burst's end its whole rest goes (the main connection's only once it fell silent:
    // its read is cut where it stands, see lane_transfer()).
    const int64_t end = best_origin + (best_from - best_origin + unit - 1) / unit * unit;
    kept = end - best_from;
    if (kept == 0 && best_main && main_quiet < policy_.stall) kept = unit;
    if (best_size - kept < policy_.min_part) return hand_over(lock);
  } else {
    // Behind a throttle that sends bursts, what a connection keeps ends where one of its
    // bursts ends: a last burst cut short would cost it a whole wait for a few bytes. Only ever
    // shorter, by less than a burst.
    if (unit >= policy_.min_part) {
      const int64_t end = best_origin + (best_from + kept - best_origin) / unit * unit;
      if (end > best_from) kept = end - best_from;
    }
    if (kept < policy_.min_part || best_size - kept < policy_.min_part) return !ramp_over_ && hand_over(lock);
  }
  if (!room_for(lock, best_size - kept)) return false;
  return open_part(lock, best_from + kept, kept == 0);
}

int64_t Segments::burst_unit(const Lock&) const {
  return burst_ == 0 ? 0 : (burst_ + kBurstGrain - 1) / kBurstGrain * kBurstGrain;
}

// A connection `got` bytes into its answer, silent for `quiet`, has its burst in: held after
// it, or as far into it as a new connection's first burst had to be to count as one.
bool Segments::burst_in(const Lock& lock, int64_t got, Clock::duration quiet) const {
  const int64_t unit = burst_unit(lock);
  if (unit == 0 || got <= 0) return false;
  return quiet >= policy_.stall || got % unit == 0 || got % unit >= burst_ - burst_ / 8;
}

// The first window its server held tells each connection's burst; the main connection's next
// burst, the same again, says the server repeats it (nginx's limit_rate). A first burst of
// another size is followed by others (limit_rate_after's free megabytes, then a trickle): ends
// placed on it would leave each connection a whole slow stretch.
void Segments::note_burst(const Lock& lock, int64_t moved) {
  if (burst_ == 0) {
    burst_ = first_burst_ = moved / std::max(open_connections(lock), 1);
    main_held_at_ = main_reserved_;
    return;
  }
  const int64_t next = main_reserved_ - main_held_at_;
  if (burst_repeated_ || !main_open_ || next <= 0) return;
  main_held_at_ = main_reserved_;
  // The few pages a throttle sends a moment after the first burst are that burst's own.
  if (burst_ == first_burst_ && next < burst_ / 8) {
    burst_ = first_burst_ += next;
    return;
  }
  if (std::abs(next - burst_) <= burst_ / 8)
    burst_repeated_ = true;
  else
    burst_ = next;
}

bool Segments::open_part(const Lock& lock, int64_t start, bool taken_over) {
  if (!HostConnections::try_add(host_)) return false;
  auto lane = std::make_shared<Lane>(start);
  lane->taken_over = taken_over;
  pending_.push_back(lane->start);
  ++opening_;
  launch(lock, lane, lane->start, true);
  return true;
}

// Nothing left to split while the file ramps up: behind a throttle that holds each connection
// after its burst, the rest of a held stretch goes whole to a new connection, whose first burst
// brings it now rather than after the pause.
bool Segments::hand_over(const Lock& lock) {
  if (burst_ == 0) return false;
  const auto now = Clock::now();
  std::shared_ptr<Lane> held;
  int64_t most = 0;
  // The main connection's: its read is cut where it stands (lane_transfer()).
  if (main_open_ && main_reserved_ > main_from_ &&
      now - Clock::time_point(Clock::duration(main_moved_at_.load())) >= policy_.stall &&
      std::find(pending_.begin(), pending_.end(), main_reserved_) == pending_.end()) {
    const auto first = std::upper_bound(parts_.begin(), parts_.end(), main_reserved_,
                                        [](int64_t at, const auto& part) { return at < part->start; });
    most = (first == parts_.end() ? context_.total : (*first)->start) - main_reserved_;
  }
  const int64_t main_rest = most;
  for (const auto& part : parts_) {
    // No write under way (reserved is done), and nothing for a stall.
    if (part->state != Lane::State::running || part->reserved != part->done || part->done == 0) continue;
    // Its rest already went to a connection that has not answered yet.
    if (std::find(pending_.begin(), pending_.end(), part->start + part->done) != pending_.end()) continue;
    if (now - part->last_byte < policy_.stall) continue;
    const int64_t rest = end_of(lock, *part) - (part->start + part->done);
    if (rest > most) held = part, most = rest;
  }
  // Its part ends where it stands once the new one answers (commit()).
  if (held) return room_for(lock, most) && open_part(lock, held->start + held->done, true);
  return main_rest > 0 && room_for(lock, main_rest) && open_part(lock, main_reserved_, true);
}

// A new part of `length` bytes waits beside the file until the file reaches it: opened only
// when the disk holds what is still to come and that part once more, so where one connection
// would fit the file, several never run out of room.
bool Segments::room_for(const Lock&, int64_t length) const {
  const auto free = files::free_space(folder_of(context_.item->path));
  if (!free) return true;
  int64_t to_come = context_.total - context_.item->in_file.load();
  for (const auto& part : parts_) to_come -= part->done;
  return *free >= std::max<int64_t>(to_come, 0) + length;
}

void Segments::launch(const Lock&, const std::shared_ptr<Lane>& lane, int64_t from, bool fresh) {
  try {
    threads_.emplace_back(&Segments::lane_thread, this, lane, from, fresh);
  } catch (...) {
    log::swallowed(kWhere);
    --opening_;
    ++failures_;
    if (fresh) std::erase(pending_, lane->start);
    if (!fresh) lane->state = Lane::State::stopped;
    HostConnections::release(host_);
  }
}

void Segments::lane_thread(std::shared_ptr<Lane> lane, int64_t from, bool fresh) noexcept {
  try {
    lane_transfer(lane, from, fresh);
  } catch (...) {
    log::swallowed(kWhere);
  }
  try {
    Later later;
    Lock lock(plan_mutex_);
    if (lane->state == Lane::State::opening) {
      --opening_;
      // A held stretch's rest, taken back by its own connection meanwhile, says nothing of the
      // server.
      if (!lane->refused) ++failures_;
      if (fresh) std::erase(pending_, lane->start);
      lane->state = Lane::State::stopped;
    } else if (lane->state == Lane::State::running) {
      const bool whole = lane->done == end_of(lock, *lane) - lane->start;
      lane->state = whole ? Lane::State::finished : Lane::State::stopped;
      if (!whole) ++failures_;
    }
    lane->reserved = lane->done;
    if (lane->request) lane->request->close();
    lane->request.reset();
    // What its side file holds now is what the next run may take in.
    if (std::find(parts_.begin(), parts_.end(), lane) != parts_.end()) later.record = record(lock);
    changed_.notify_all();
    lock.unlock();
    carry_out(std::move(later));
  } catch (...) {
    log::swallowed(kWhere);
  }
  HostConnections::release(host_);
}

// A new part becomes the plan's only once its answer is exactly what was asked, and only while
// nobody has written into its bytes meanwhile.
bool Segments::commit(const Lock&, const std::shared_ptr<Lane>& lane, int64_t from, bool fresh) {
  if (stopping_ || restoring_) return false;
  if (!fresh) {
    const bool still = std::find(parts_.begin(), parts_.end(), lane) != parts_.end();
    return still && lane->start + lane->done == from;
  }
  // Only the rest of the main connection's stretch, handed over, starts where it stands.
  if (lane->start < main_reserved_ || lane->start >= context_.total) return false;
  if (lane->start == main_reserved_ && !(lane->taken_over && main_open_)) return false;
  const auto next = std::upper_bound(parts_.begin(), parts_.end(), lane->start,
                                     [](int64_t at, const auto& part) { return at < part->start; });
  if (next != parts_.begin()) {
    const Lane& before = **std::prev(next);
    if (before.start == lane->start) return false;
    const int64_t reach = before.start + std::max(before.reserved, before.done);
    // Only the rest of a held part, handed over, starts where the one before stands.
    if (reach > lane->start || (reach == lane->start && !(lane->taken_over && before.state == Lane::State::running)))
      return false;
  }
  parts_.insert(next, lane);
  return true;
}

void Segments::lane_transfer(const std::shared_ptr<Lane>& lane, int64_t from, bool fresh) {
  const SegmentContext& c = context_;
  std::string headers = "Range: bytes=" + std::to_string(from) + "-" + std::to_string(c.total - 1);
  if (!c.validator.empty()) headers += "\r\nIf-Range: " + c.validator;
  auto request = inet::Request::open(*service_, c.item->url, headers, inet::kNoFlags);
  // The checks of every answer: the exact part asked for, of the same version, and no page.
  const bool exact = request && request->http_status() == 206 &&
                     is_exact_part(request->content_range(), from, c.total - 1, c.total) &&
                     (c.validator.empty() || request->validator() == c.validator) &&
                     !is_page_not_stream(request->content_type(), -1, c.total);
  if (!exact) {
    if (request) request->close();
    {
      Lock lock(plan_mutex_);
      steps_.stop_adding();  // a server that won't serve parts gets one connection
    }
    log::info(kWhere, "a part of " + c.item->name + " was answered with " +
                          (request ? "HTTP " + std::to_string(request->http_status()) +
                                         (request->content_range() ? " " + *request->content_range() : std::string())
                                   : std::string("nothing")) +
                          ": one connection");
    return;
  }
  std::optional<Record> named;
  {
    Lock lock(plan_mutex_);
    if (!commit(lock, lane, from, fresh)) {
      lane->refused = lane->taken_over;
      request->close();
      return;
    }
    --opening_;
    if (fresh) std::erase(pending_, lane->start);
    // The rate is measured afresh from the moment the new connection brings bytes.
    window_start_ = Clock::now();
    window_bytes_ = moved_.load();
    lane->state = Lane::State::running;
    lane->request = request;
    lane->last_byte = window_start_;  // held only once it has been silent since its answer
    // A held connection whose rest this one took is whole now: the read it waits in ends at
    // once.
    if (fresh && lane->taken_over && lane->start == main_reserved_ && main_request_) main_request_->close();
    if (const auto it = std::find(parts_.begin(), parts_.end(), lane); fresh && it != parts_.begin()) {
      const Lane& before = **std::prev(it);
      if (before.state == Lane::State::running && before.start + before.reserved == lane->start && before.request)
        before.request->close();
    }
    lane->answered = Clock::now();
    lane->early = 0;
    if (fresh && steps_.judging()) stepped_.push_back(lane);
    if (fresh) named = record(lock);
  }
  // Before its side file exists.
  if (named) write_record(*named);
  if (!lane->file) {
    const std::string path = side_file_path(c.item->path, lane->start);
    std::shared_ptr<files::OutputFile> file = files::OutputFile::open_read_write(path);
    // Made after a stop took the item (a delete may have cleared the folder already): not kept.
    if (!file || !owns() || !file->truncate_to_start()) {
      if (file) files::remove(path);
      return;
    }
    Lock lock(plan_mutex_);
    lane->file = std::move(file);
  }
  if (!lane->file->seek(from - lane->start)) return;
  read_part(lane, *request);
}

// Reads the part into its side file until the part's end (which a split may bring closer).
bool Segments::read_part(const std::shared_ptr<Lane>& lane, inet::Request& request) {
  Tinetfile& item = *context_.item;
  for (;;) {
    if (is_request(item.status.load())) return false;
    const std::string_view got = request.read_view(inet::kBulkChunk);
    const std::size_t count = got.size();
    if (count == 0) return false;
    int64_t take = 0;
    bool last = false;
    {
      Lock lock(plan_mutex_);
      if (stopping_) return false;
      const int64_t room = end_of(lock, *lane) - (lane->start + lane->reserved);
      take = std::clamp<int64_t>(room, 0, static_cast<int64_t>(count));
      lane->reserved += take;
      last = take == room;
    }
    // Counted with the write, under the lock a restart empties the file under: a stopped run's
    // part never adds to the count of the next.
    if (take > 0 && !guarded([&] {
          if (!lane->file->write_all(got.data(), static_cast<std::size_t>(take))) return false;
          item.received += take;
          return true;
        }))
      return false;
    {
      Lock lock(plan_mutex_);
      lane->done += take;
      if (take > 0) lane->last_byte = Clock::now();
      if (Clock::now() - lane->answered < kBurstSpan) early_bytes_ = std::max(early_bytes_, lane->early += take);
      changed_.notify_all();
    }
    note_moved(take);
    item.fetched += take;
    if (last) return true;
  }
}

void Segments::stop() {
  int needed = 0;
  {
    Lock lock(plan_mutex_);
    if (!told_ && policy_.connections == 0) needed = steps_.needed();
    told_ = true;
    stopping_ = true;
    service_->close();
    for (const auto& part : parts_)
      if (part->request) part->request->close();
    changed_.notify_all();
    measure_wake_.notify_all();
  }
  if (measurer_.joinable()) measurer_.join();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  threads_.clear();
  if (needs_ && needed > 0) needs_->record(host_, needed);
}

}  // namespace zephyra

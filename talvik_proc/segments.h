// The parts of one run's stream fetched by added connections, while the run's own (main)
// connection fills the file from its end. The file stays a prefix of the stream: a part goes to
// its side file and is joined onto the file when the file reaches the part's start. Parts divide
// the rest of the stream: each ends where the next starts (the last at the stream's end), the
// main connection fills the file up to the first.
//
// Threads: the run's thread calls everything here; each added connection reads on a thread of
// its own, started under the plan's lock by whichever thread measures the rate (the run's, or
// the measuring thread of a file large enough for parts) and joined by the run's thread. A
// part's thread writes only while the run owns the item (as the run itself), and only within its
// part: its room is taken under the plan's lock before each write, so a split never cuts into
// bytes already written. No file is opened, written or removed under the plan's lock: what the
// plan decides there (the sidecar as it stands, a side file to go, a line of the log) is done
// right after it, by the thread that decided it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "talvik_proc/connection_steps.h"
#include "talvik_proc/segment_policy.h"
#include "talvik_proc/server_needs.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra {

struct SegmentContext {
  std::shared_ptr<Tinetfile> item;
  uint64_t run = 0;
  std::shared_ptr<inet::Service> service;
  int64_t total = 0;
  std::string validator;  // of the run's answer; every part must carry the same
  SidecarInfo sidecar;    // what the sidecar says besides the parts
};

class Segments {
 public:
  enum class Join {
    progressed,  // bytes of the part at the file's end were joined
    waiting,     // none had arrived yet
    taken,       // the part is used up: the file goes on past it, or the main connection does
    failed,      // the file could not be written (`error` holds errno) or the run lost the item
  };

  // `may_add`: connections may be added (else the parts found on disk are only taken in);
  // `needs`: what each server needed last time, told what this file's steps settled on (may be
  // null).
  Segments(SegmentContext context, SegmentPolicy policy, bool may_add, std::shared_ptr<ServerNeeds> needs = nullptr);
  ~Segments();
  Segments(const Segments&) = delete;
  Segments& operator=(const Segments&) = delete;

  // Takes in the parts a killed run left beside a file of `prefix` bytes: each side file of
  // ours, holding at least what the sidecar says and no more than its part, is reused; the rest
  // (and files the sidecar does not name) are removed.
  void restore(const std::vector<SidecarSegment>& stored, int64_t prefix);

  // The main connection's state: open (on `request`, which a hand-over of its stretch's rest
  // closes), and how far it has written.
  void set_main_open(bool open, std::shared_ptr<inet::Request> request = nullptr);
  // Of `want` bytes at `position`, how many the main connection may write before the first part.
  int64_t reserve_main(int64_t position, int64_t want);
  // True when a part starts at or before `position`: the file goes on with its bytes.
  bool part_at(int64_t position) const;
  // Joins what has arrived of the part at `position` onto `out` (positioned there); a wait is
  // short, so the caller sees a stop soon.
  Join join(int64_t position, files::OutputFile& out, int& error);
  // Measures the file's rate now and then and adds a connection while that helps (so does the
  // measuring thread, between the run's reads).
  void tick(int64_t position);
  // Bytes the main connection wrote, for the rate.
  void count_moved(int64_t bytes);
  // Closes every added connection and waits for their threads; no part writes afterwards.
  void stop();

 private:
  struct Lane;
  using Lock = std::unique_lock<std::mutex>;
  using Clock = std::chrono::steady_clock;

  // The sidecar as the plan stood, numbered in the order the plan changed.
  struct Record {
    SidecarInfo info;
    uint64_t order = 0;
  };
  // File work decided under the plan's lock, done after it in this order: the sidecar, then the
  // side files of parts that left the plan (so a kill never leaves one the sidecar still names
  // as held), then the log's lines.
  struct Dropped {
    int64_t start = 0;
    std::shared_ptr<files::OutputFile> file;  // its side file when one was opened
  };
  struct Later {
    std::optional<Record> record;
    std::vector<Dropped> dropped;
    std::vector<std::string> notes;
  };

  void lane_thread(std::shared_ptr<Lane> lane, int64_t from, bool fresh) noexcept;
  void lane_transfer(const std::shared_ptr<Lane>& lane, int64_t from, bool fresh);
  bool commit(const Lock&, const std::shared_ptr<Lane>& lane, int64_t from, bool fresh);
  bool read_part(const std::shared_ptr<Lane>& lane, inet::Request& request);
  void launch(const Lock&, const std::shared_ptr<Lane>& lane, int64_t from, bool fresh);
  void step(const Lock&, int64_t position, Later& later);
  void measure_thread() noexcept;
  bool add_connection(const Lock&, int ways = 2, int64_t spare = 0, int64_t ahead = 0);
  int64_t tail_spare(const Lock&, int ways) const;
  bool hand_over(const Lock&);
  int64_t burst_unit(const Lock&) const;
  bool burst_in(const Lock&, int64_t got, Clock::duration quiet) const;
  void note_burst(const Lock&, int64_t moved);
  bool open_part(const Lock&, int64_t start, bool taken_over = false);
  bool room_for(const Lock&, int64_t length) const;
  int64_t end_of(const Lock&, const Lane& lane) const;
  int open_connections(const Lock&) const;
  Record record(const Lock&);
  void drop(const Lock&, const std::shared_ptr<Lane>& lane, Later& later);
  void carry_out(Later later);  // without the plan's lock
  void write_record(const Record& record);
  bool owns() const;
  template <class Fn>
  bool guarded(Fn&& write);

  const SegmentContext context_;
  const SegmentPolicy policy_;
  const std::string host_;
  const std::string sidecar_path_;
  const int most_;  // connections allowed for this file
  const std::shared_ptr<ServerNeeds> needs_;
  const bool started_at_once_;  // with the connections its server needed last time

  // Lock order: plan_mutex_, then the item's write_mutex, then its io_mutex; neither item lock
  // is held when plan_mutex_ is taken. sidecar_mutex_ is taken without plan_mutex_, then the
  // item's write_mutex and io_mutex.
  mutable std::mutex plan_mutex_;
  std::condition_variable changed_;          // a part grew, ended or stopped
  std::vector<std::shared_ptr<Lane>> parts_;  // plan_mutex_; by start
  int64_t main_reserved_ = 0;                // plan_mutex_: how far the main connection may have written
  bool main_open_ = false;                   // plan_mutex_
  std::shared_ptr<inet::Request> main_request_;  // plan_mutex_: while main_open_
  int opening_ = 0;                          // plan_mutex_: connections added, not yet answered
  std::vector<int64_t> pending_;             // plan_mutex_: starts of new parts not yet answered
  int failures_ = 0;                         // plan_mutex_: parts refused or cut
  int64_t early_bytes_ = 0;                  // plan_mutex_: most bytes a part's answer brought at once
  bool stopping_ = false;                    // plan_mutex_
  bool restoring_ = false;                   // plan_mutex_: restore() reads the disk; nothing is added
  uint64_t recorded_ = 0;                    // plan_mutex_: the order of the last Record taken

  // Held while the sidecar is written: a Record older than the one on disk is never written.
  std::mutex sidecar_mutex_;
  uint64_t written_ = 0;  // sidecar_mutex_: the order of the Record on disk

  std::atomic<int64_t> moved_{0};  // bytes written by every connection of the run
  // When moved_ last grew, as Clock's ticks since its epoch; main_moved_at_ by the main
  // connection's bytes.
  std::atomic<Clock::rep> last_moved_{0};
  std::atomic<Clock::rep> main_moved_at_{0};
  void note_moved(int64_t bytes);

  // The rate's measuring; plan_mutex_ (a new connection's answer starts a window afresh).
  Clock::time_point window_start_;
  int64_t window_bytes_ = 0;
  ConnectionSteps steps_;  // plan_mutex_: how many connections each window adds
  // Bytes each connection got at once before its server held it (a throttle's burst, nginx's
  // limit_rate); 0 while none was seen held.
  int64_t burst_ = 0;            // plan_mutex_
  int64_t first_burst_ = 0;      // plan_mutex_: the first held window's, what a new one must bring
  bool burst_repeated_ = false;  // plan_mutex_: the main connection's next burst was the same
  bool burst_shared_ = false;    // plan_mutex_: a new connection's first burst was the same
  // plan_mutex_: the file had all the connections it settled on. From then on no running
  // connection is cut at a burst's end for a fresh one: a server's limit per request is kept.
  bool ramp_over_ = false;
  int64_t main_held_at_ = 0;     // plan_mutex_: how far it had come when last held
  // Where the main connection's answer began: its bursts are counted from there.
  int64_t main_from_ = 0;  // plan_mutex_
  bool told_ = false;      // plan_mutex_: needs_ heard what the steps settled on
  std::vector<std::shared_ptr<Lane>> stepped_;  // plan_mutex_: the answered ones the last step added

  // Added connections open their own requests on this service; stop() closes it, so an answer
  // that never comes holds no stop.
  const std::shared_ptr<inet::Service> service_;
  std::vector<std::thread> threads_;  // plan_mutex_ to add; joined by the run's thread after stopping_
  std::condition_variable measure_wake_;  // stop() ends the measuring thread's wait
  std::thread measurer_;                  // last: started once everything it uses is there
};

}  // namespace zephyra

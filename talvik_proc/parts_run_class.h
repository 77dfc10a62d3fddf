// The run of one item with a plan, shared by its files: the run's thread (parts_run.cpp), the
// lanes that fetch the parts (parts_lanes.cpp), the join (parts_join.cpp) and a live plan's
// readings (parts_live.cpp).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/inet.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/part_fetch.h"
#include "talvik_proc/part_key.h"
#include "talvik_proc/parts_pieces.h"
#include "talvik_proc/run_policy.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra::parts {

class Run {
 public:
  Run(std::shared_ptr<Tinetfile> item, uint64_t id, const RunPolicy& policy)
      : keep_(std::move(item)), item_(*keep_), plan_(*item_.plan), id_(id), policy_(policy),
        sidecar_(sidecar_path(folder_of(item_.path), item_.id)), host_(host_of(first_url())) {}
  ~Run() { stop_lanes(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void perform();

 private:
  static constexpr const char* kWhere = "parts";
  // A part is tried this often before the item fails, with a short pause growing between tries.
  static constexpr int kTries = 3;
  static constexpr auto kRetryPause = std::chrono::milliseconds(300);
  // How soon the run's thread sees a stop while the parts come in or the join runs.
  static constexpr auto kLook = std::chrono::milliseconds(100);
  // A live playlist is read again about every target duration, within these bounds.
  static constexpr double kFewestReloadSeconds = 0.05;
  static constexpr double kMostReloadSeconds = 30;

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

}  // namespace zephyra::parts

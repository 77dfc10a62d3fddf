#include "talvik_proc/download_worker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "talvik_proc/answer_check.h"
#include "talvik_proc/block_writer.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/parts_run.h"
#include "talvik_proc/run_start.h"
#include "talvik_proc/segment_policy.h"
#include "talvik_proc/segments.h"
#include "talvik_proc/side_files.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/text.h"
#include "platform/log/log.h"
#include "platform/net/url_scheme.h"

namespace zephyra {

namespace {

const Failure kResourceChanged{.kind = FailureKind::resource_changed};
// Without a validator a resume asks again for this many bytes before the end of the file.
constexpr int64_t kOverlapBytes = 64 * 1024;
// A run that ended a moment ago may still hold the file's lock while it lets go.
constexpr int kLockTries = 100;
constexpr auto kLockPause = std::chrono::milliseconds(20);
std::string sidecar_of(const Tinetfile& item) {
  return sidecar_path(folder_of(item.path), item.id);
}

void remove_files(const Tinetfile& item) { remove_download_files(item.path, sidecar_of(item)); }

// The run's main connection in the count of connections to its host.
class HostPlace {
 public:
  explicit HostPlace(std::string host) : host_(std::move(host)) { HostConnections::count(host_); }
  ~HostPlace() { HostConnections::release(host_); }
  HostPlace(const HostPlace&) = delete;
  HostPlace& operator=(const HostPlace&) = delete;

 private:
  std::string host_;
};

class Run {
 public:
  Run(std::shared_ptr<Tinetfile> item, uint64_t id, RunPolicy policy)
      : keep_(std::move(item)), item_(*keep_), id_(id), policy_(std::move(policy)),
        host_place_(host_of(item_.url)) {}
  void perform();

 private:
  using Lock = std::unique_lock<std::mutex>;
  Lock lock() { return Lock(item_.io_mutex); }
  bool owns(const Lock&) const { return item_.active_run == id_; }
  bool owns() {
    auto l = lock();
    return owns(l);
  }
  // Runs `write` under write_mutex while the run owns the item; false when it does not, or when
  // `write` fails.
  template <class Fn>
  bool guarded(Fn&& write) {
    std::lock_guard w(item_.write_mutex);
    return owns() && write();
  }

  // The end of a run that still owns the item: status, failure, and a pending request honoured.
  void end(Status status, Failure why = {});
  void honour(Status request);
  bool open_stream(const std::string& headers);
  bool reached();
  bool take_stream();
  bool take_output();
  bool start_output(const Failure& note);
  bool keep_sidecar();
  bool resume(int64_t size);
  bool restart(const Failure& note);
  bool compare_overlap(const char* data, std::size_t count);
  void start_segments();
  bool reopen_main();
  void close_main();
  void read_loop();
  bool write_block(const char* data, std::size_t count);
  int64_t file_end();
  void finish();

  std::shared_ptr<Tinetfile> keep_;  // the item lives as long as its run
  Tinetfile& item_;
  const uint64_t id_;
  const RunPolicy policy_;
  std::shared_ptr<inet::Service> service_;
  std::shared_ptr<inet::Request> request_;
  inet::Request::OpenFailure open_failure_;  // why the last request opened nothing
  std::shared_ptr<files::OutputFile> file_;  // the run's own reference: closed by this thread
  std::optional<SidecarInfo> stored_;        // the sidecar as the run found it
  std::string validator_;                    // of the current answer
  int64_t run_bytes_ = 0;  // the writer's thread adds; read after writer_.drain()
  // The part of the file still to compare with the resumed answer.
  int64_t verify_at_ = 0;
  int64_t verify_left_ = 0;
  std::vector<char> disk_;
  HostPlace host_place_;
  bool main_open_ = true;  // the main request still brings bytes for the file's end
  // This run has removed the file's side files (a look through its whole folder) and made none.
  bool side_files_removed_ = false;
  // The run found neither the file nor its sidecar: parts are made after both, so none of
  // another run lies beside it, and the look through the folder (thousands of names in a
  // folder of a long queue, for every item) is spared until this run has made its own.
  bool no_traces_ = false;
  // The main connection's blocks on their way to the file; its thread uses item_, file_ and
  // run_bytes_, so it is joined before they go.
  BlockWriter writer_{[this](const char* data, std::size_t count) { return write_block(data, count); }, inet::kBlockBytes};
  // The file's end once the writer has written what is queued; the run's thread only.
  int64_t queued_end_ = 0;
  // Last: its connections' threads are joined before anything they use goes.
  std::unique_ptr<Segments> segments_;
};

void Run::end(Status status, Failure why) {
  // No connection writes after the outcome shows.
  writer_.cancel();
  if (segments_) segments_->stop();
  // A whole file needs no part beside it: what a killed run left (found whole at once, a 416,
  // before any join could take them) goes with the end. The parts of this run went as they
  // were joined, so a run without stored parts looks through no folder here.
  if (is_complete(status) && stored_ && !stored_->segments.empty())
    guarded([&] { return remove_side_files(item_.path); });
  // Also a request that came in at the very end: honoured rather than left dangling.
  if (const auto request = end_owned_run(item_, id_, status, std::move(why))) honour(*request);
}

void Run::honour(Status request) {
  // What is queued is not counted yet: a stopped run leaves it unwritten.
  writer_.cancel();
  if (segments_) segments_->stop();
  if (request == Status::delete_request) {
    // Removed while the run still owns the item: no new run can have made these files yet.
    guarded([&] {
      file_.reset();
      remove_files(item_);
      return true;
    });
  }
  auto l = lock();
  if (!owns(l)) return;
  honour_request(item_, request);
}

bool Run::open_stream(const std::string& headers) {
  if (request_) {
    // The answer to the earlier request is dropped before the next one is sent.
    auto l = lock();
    if (!owns(l)) return false;
    item_.url_handle.reset();
    request_->close();
    request_.reset();
  }
  auto request = inet::Request::open(*service_, item_.url, headers, inet::kNoFlags, &open_failure_);
  auto l = lock();
  if (!owns(l)) return false;
  item_.http_status = request ? static_cast<int32_t>(request->http_status()) : 0;
  item_.url_handle = request;
  request_ = std::move(request);
  return true;
}

// False, with the run ended, when the last request opened nothing or the server refused it.
bool Run::reached() {
  if (!request_) {
    if (!inet::fetched_scheme(item_.url)) {
      end(Status::open_failed, {.kind = FailureKind::not_fetched});
      return false;
    }
    const FailureKind kind = open_failure_.words.empty() ? FailureKind::unreachable
                             : open_failure_.passing     ? FailureKind::network
                                                         : FailureKind::transport;
    end(Status::open_failed, {.kind = kind, .detail = open_failure_.words});
    return false;
  }
  if (const long http = request_->http_status(); http >= 400) {
    end(Status::open_failed, {.kind = FailureKind::http_status, .http = static_cast<int>(http)});
    return false;
  }
  return true;
}

// The whole stream from byte 0. Only the stream itself may reach the files, so an error page or
// any answer but a whole one ends the run before a file is touched.
bool Run::take_stream() {
  if (!open_stream("")) return false;
  if (!reached()) return false;
  const int64_t reported = reported_size(*request_);
  const int64_t known = item_.expected_size > 0 ? item_.expected_size : stored_ ? stored_->total : 0;
  if (is_page_not_stream(request_->content_type(), reported, known)) {
    end(Status::open_failed, {.kind = FailureKind::page_not_video});
    return false;
  }
  if (const long http = request_->http_status(); http != 200) {
    end(Status::open_failed, {.kind = FailureKind::http_status, .http = static_cast<int>(http)});
    return false;
  }
  validator_ = request_->validator();
  auto l = lock();
  if (!owns(l)) return false;
  // Without a length, the size the resolver probed is the size the file must reach.
  item_.total = reported >= 0 ? reported : item_.expected_size > 0 ? item_.expected_size : -1;
  return true;
}

void Run::perform() {
  // Both are fixed before the item is shared.
  if (item_.path.empty() || item_.url.empty()) return end(Status::no_source, {.kind = FailureKind::no_stream});
  service_ = start_run_service(item_, id_, policy_.receive_limit);
  if (!service_) return;
  stored_ = read_sidecar(sidecar_of(item_));
  const int64_t size = files::size_of(item_.path);
  no_traces_ = size < 0 && !files::is_name_taken(sidecar_of(item_));
  // A size of 0 gives no range worth asking for: such a stream always starts afresh.
  const bool resumable = stored_ && stored_->total > 0 && size >= 0 && size <= stored_->total;
  if (resumable) {
    if (!resume(size)) return;
  } else if (!take_stream() || !start_output({})) {
    return;
  }
  start_segments();
  read_loop();
}

// More connections when the policy allows them and the server serves parts; parts a killed run
// left beside the file are taken in either way. Neither: the run is one connection, as always.
void Run::start_segments() {
  const SegmentPolicy& policy = policy_.segments;
  const int64_t total = item_.total;
  const bool stored_parts = stored_ && !stored_->segments.empty();
  const bool ranges = request_->http_status() == 206 || request_->accepts_ranges();
  const bool may_add = policy.connections != 1 && ranges && total > 0;
  if (!may_add && !(stored_parts && total > 0)) {
    if (stored_parts) remove_side_files(item_.path);
    return;
  }
  SidecarInfo base = stored_ ? *stored_ : SidecarInfo{total, item_.path, item_.name, extension_of(item_.path), validator_};
  segments_ = std::make_unique<Segments>(SegmentContext{keep_, id_, service_, total, validator_, std::move(base)},
                                         policy, may_add, policy_.server_needs);
  segments_->set_main_open(true, request_);
  if (stored_parts) {
    segments_->restore(stored_->segments, item_.in_file);
  } else if (!side_files_removed_) {
    remove_side_files(item_.path);  // what a run of another version left
  }
}

// The main connection has reached a part: the file goes on with the part's bytes.
void Run::close_main() {
  main_open_ = false;
  segments_->set_main_open(false);
  auto l = lock();
  // Its stretch is whole: the server's connection goes now, not at the file's end.
  if (request_) request_->let_go();
}

// The file's end is in no part's reach: the main connection fetches from there, checked as
// every part is.
bool Run::reopen_main() {
  const int64_t from = item_.in_file, total = item_.total;
  std::string headers = "Range: bytes=" + std::to_string(from) + "-" + std::to_string(total - 1);
  if (!validator_.empty()) headers += "\r\nIf-Range: " + validator_;
  if (!open_stream(headers)) return false;
  if (!reached()) return false;
  const bool exact = request_->http_status() == 206 &&
                     is_exact_part(request_->content_range(), from, total - 1, total) &&
                     (validator_.empty() || request_->validator() == validator_) &&
                     !is_page_not_stream(request_->content_type(), -1, total);
  if (!exact) {
    end(Status::incomplete, {.kind = FailureKind::wrong_part});
    return false;
  }
  main_open_ = true;
  segments_->set_main_open(true, request_);
  return true;
}

// The sidecar in step with the answer: rewritten when the size or the validator changed.
bool Run::keep_sidecar() {
  const int64_t total = item_.total;
  const int64_t stored_total = stored_ ? stored_->total : 0;
  const std::string stored_validator = stored_ ? stored_->validator : std::string();
  if (stored_total == total && stored_validator == validator_) return true;
  const SidecarInfo info{total, item_.path, item_.name, extension_of(item_.path), validator_};
  if (guarded([&] { return write_sidecar(sidecar_of(item_), info); })) {
    stored_ = info;
    return true;
  }
  end(Status::open_failed, {.kind = FailureKind::sidecar});
  return false;
}

// The output file, opened and locked once per run.
bool Run::take_output() {
  if (file_) return true;
  int error = 0;
  std::unique_ptr<files::OutputFile> file;
  for (int tries = 1;; ++tries) {
    file = files::OutputFile::open_locked(item_.path, error);
    if (file || error != EWOULDBLOCK || tries == kLockTries || !owns()) break;
    std::this_thread::sleep_for(kLockPause);
  }
  if (!file) {
    end(Status::open_failed, file_failure(error));
    return false;
  }
  file_ = std::move(file);
  auto l = lock();
  if (!owns(l)) return false;
  item_.outfile = file_;
  item_.file_open = true;
  return true;
}

// The whole stream's answer is in: the file starts again from byte 0 under it.
bool Run::start_output(const Failure& note) {
  if (!take_output()) return false;
  // Parts of what the file held before are no part of it now, and a sidecar of another file (a
  // download again beside it) is not this one's: the sidecar is written anew.
  if (stored_ && (!stored_->segments.empty() || stored_->path != item_.path)) stored_.reset();
  verify_left_ = 0;
  // Emptied before the sidecar names the new stream: a kill between the two leaves a sidecar
  // that does not match, never old bytes under the new stream's name.
  const bool emptied = guarded([&] {
    if (!file_->truncate_to_start()) return false;
    item_.received = 0;
    item_.in_file = 0;
    item_.set_failure(note);
    return true;
  });
  if (!emptied) {
    end(Status::open_failed, file_failure(errno));
    return false;
  }
  if (!keep_sidecar()) return false;
  // The sidecar no longer names them: parts of what the file held before are of no use.
  if (!std::exchange(no_traces_, false)) remove_side_files(item_.path);
  side_files_removed_ = true;
  return true;
}

// One ranged request for what the file lacks, checked before the file is touched.
bool Run::resume(int64_t size) {
  const int64_t total = stored_->total;
  const std::string& if_range = stored_->validator;
  {
    auto l = lock();
    if (!owns(l)) return false;
    // What is kept on disk shows from the start, whatever the server answers.
    item_.total = total;
    item_.received = size;
    item_.in_file = size;
  }
  // Without a validator the last bytes on disk are asked for again and compared: a resource
  // replaced meanwhile shows in them.
  const int64_t start = if_range.empty() ? std::max<int64_t>(0, size - kOverlapBytes) : size;
  // To the end, whatever its position: a file already whole asks from past its last byte and
  // gets the 416 that says so, where "N-(N-1)" would be no range at all and bring the whole.
  std::string headers = "Range: bytes=" + std::to_string(start) + "-";
  if (!if_range.empty()) headers += "\r\nIf-Range: " + if_range;
  if (!open_stream(headers)) return false;
  if (request_ && request_->http_status() == 416) {
    if (size == total) {
      end(Status::complete);  // nothing was missing
      return false;
    }
    return restart(kResourceChanged);  // the stream is now shorter than the part on disk
  }
  if (!reached()) return false;  // the file keeps its bytes
  const long http = request_->http_status();
  // A part is measured by its Content-Range below; only a whole answer's length tells a page.
  const int64_t whole = http == 200 ? reported_size(*request_) : -1;
  if (is_page_not_stream(request_->content_type(), whole, total)) {
    end(Status::open_failed, {.kind = FailureKind::page_not_video});
    return false;
  }
  if (http == 200) {
    // The whole stream (a server without ranges, or a changed one): start the file again
    // rather than append it.
    validator_ = request_->validator();
    const int64_t reported = reported_size(*request_);
    {
      auto l = lock();
      if (!owns(l)) return false;
      item_.total = reported >= 0 ? reported : item_.expected_size > 0 ? item_.expected_size : -1;
    }
    return start_output(if_range.empty() ? Failure{} : kResourceChanged);
  }
  if (http != 206) {
    end(Status::open_failed, {.kind = FailureKind::http_status, .http = static_cast<int>(http)});
    return false;
  }
  switch (fit_of_part(request_->content_range(), start, total)) {
    case PartFit::fits: break;
    case PartFit::other_total: return restart(kResourceChanged);
    case PartFit::other_start:
      end(Status::open_failed, {.kind = FailureKind::wrong_part});
      return false;
  }
  // A server that ignores If-Range serves the part from whatever version it holds now: only the
  // version asked for may be appended to the bytes on disk.
  if (!if_range.empty() && request_->validator() != if_range) return restart(kResourceChanged);
  validator_ = request_->validator();
  if (!take_output()) return false;
  if (file_->size() != size) {
    end(Status::open_failed, {.kind = FailureKind::file_changed});
    return false;
  }
  if (!keep_sidecar()) return false;
  verify_at_ = start;
  verify_left_ = size - start;
  if (guarded([&] { return file_->seek(size); })) return true;
  end(Status::open_failed, {.kind = FailureKind::file_position});
  return false;
}

// The file is started again from a fresh answer: the bytes on disk are not this resource's.
bool Run::restart(const Failure& note) {
  writer_.cancel();  // no block of the old version lands in the new file
  verify_left_ = 0;
  // Parts of the old version never join the new file, nor count among its bytes.
  const bool had_parts = segments_ != nullptr;
  if (had_parts) {
    segments_->stop();
    segments_.reset();
    main_open_ = true;
  }
  if (!take_stream() || !start_output(note)) return false;
  if (had_parts) start_segments();
  return true;
}

// True while the resumed answer agrees with the bytes on disk.
bool Run::compare_overlap(const char* data, std::size_t count) {
  disk_.resize(count);
  bool same = false;
  guarded([&] { return same = file_->read_at(verify_at_, disk_.data(), count); });
  if (!same || std::memcmp(disk_.data(), data, count) != 0) return false;
  verify_at_ += static_cast<int64_t>(count);
  verify_left_ -= static_cast<int64_t>(count);
  return true;
}

void Run::read_loop() {
  for (;;) {
    const Status seen = item_.status.load();
    if (is_request(seen)) {
      if (owns()) honour(seen);
      return;
    }
    if (segments_) {
      segments_->tick(file_end());
      if (!main_open_) {
        // Parts join the file where the main connection's bytes end.
        if (!writer_.drain()) return end(Status::incomplete, file_failure(file_->last_error()));
        // A part used up is let go (its side file removed) before the file counts as whole.
        if (segments_->part_at(item_.in_file)) {
          int error = 0;
          const Segments::Join joined = segments_->join(item_.in_file, *file_, error);
          if (joined == Segments::Join::failed) return end(Status::incomplete, file_failure(error));
          if (joined == Segments::Join::progressed) {
            auto l = lock();
            if (owns(l)) mark_receiving(item_);  // a run that began with parts on disk receives too
          }
          continue;
        }
        if (item_.in_file >= item_.total) break;
        if (!reopen_main()) return;
        continue;
      }
    }
    // The request's buffer itself goes to the writer: no copy between it and the file.
    BlockWriter::Block block = writer_.take();
    if (!block) return end(Status::incomplete, file_failure(file_->last_error()));
    const std::size_t count = request_->read_block(block, inet::kBlockBytes);
    const std::string_view got(block.get(), count);
    {
      // Under the lock with the owner check: a run stopped meanwhile must not mark as
      // receiving an item that its stopper has just left idle.
      auto l = lock();
      if (!owns(l)) return;  // stopped: the item is no longer ours to write
      if (count > 0) mark_receiving(item_);
    }
    // Cut by a hand-over of its stretch's rest: the file goes on with the parts.
    if (count == 0 && segments_ && segments_->part_at(file_end())) {
      close_main();
      continue;
    }
    if (count == 0) break;
    std::size_t skip = 0;
    if (verify_left_ > 0) {
      skip = static_cast<std::size_t>(std::min<int64_t>(verify_left_, static_cast<int64_t>(count)));
      if (!compare_overlap(got.data(), skip)) {
        if (!restart(kResourceChanged)) return;
        continue;
      }
    }
    std::size_t fresh = count - skip;
    // Never past the size known: what a server sends beyond it is not this stream.
    const int64_t total = item_.total;
    const int64_t at = file_end();
    const bool beyond = total >= 0 && static_cast<int64_t>(fresh) > total - at;
    if (beyond) fresh = static_cast<std::size_t>(std::max<int64_t>(total - at, 0));
    // Up to the first part at most: its bytes come from its own connection.
    bool at_part = false;
    if (segments_ && fresh > 0) {
      const auto allowed = static_cast<std::size_t>(segments_->reserve_main(at, static_cast<int64_t>(fresh)));
      at_part = allowed < fresh;
      fresh = allowed;
    }
    if (skip != 0 && fresh != 0) std::memmove(block.get(), block.get() + skip, fresh);
    queued_end_ = at + static_cast<int64_t>(fresh);
    writer_.push(std::move(block), fresh);
    if (segments_) {
      segments_->count_moved(static_cast<int64_t>(fresh));
      if (at_part || segments_->part_at(queued_end_)) {
        close_main();
        continue;
      }
    }
    if (beyond) {
      // What fits is kept, as a resume would keep it.
      if (!writer_.drain()) return end(Status::incomplete, file_failure(file_->last_error()));
      return end(Status::open_failed, {.kind = FailureKind::too_long, .total = total});
    }
  }
  // Not written: stopped (end() then changes nothing), or a full disk, which ends the run
  // without pretending to be complete.
  if (!writer_.drain()) return end(Status::incomplete, file_failure(file_->last_error()));
  finish();
}

// On the writer's thread, under write_mutex while the run owns the item, as every write of it.
bool Run::write_block(const char* data, std::size_t count) {
  return guarded([&] {
    if (!file_->write_all(data, count)) return false;
    // Counted once they are in the file: a reader that sees the whole size finds the whole file.
    item_.in_file += static_cast<int64_t>(count);
    item_.received += static_cast<int64_t>(count);
    item_.fetched += static_cast<int64_t>(count);
    run_bytes_ += static_cast<int64_t>(count);
    return true;
  });
}

// Where the main connection's next bytes go: the file's end once the queued blocks are in.
// Idle, the writer touches no count until the next push, so in_file is the end then (also after
// a join or a restart moved it).
int64_t Run::file_end() {
  if (writer_.idle()) queued_end_ = item_.in_file;
  return queued_end_;
}

// The body has ended: complete only with every byte in the very file the item names.
void Run::finish() {
  const int64_t in_file = item_.in_file, total = item_.total;
  if (request_->failed() || in_file < total) {
    // A plain cut says nothing the words "connection cut" don't already say.
    std::string why = request_->failure_reason();
    if (why == "connection cut") why.clear();
    // Told with what the row shows: the parts' bytes too.
    return end(Status::incomplete, {.kind = FailureKind::cut_short, .received = item_.received, .total = total, .detail = std::move(why)});
  }
  if (verify_left_ > 0)
    return end(Status::incomplete, {.kind = FailureKind::resume_unchecked});
  // A save folder removed, moved away or replaced meanwhile leaves the bytes in no file the
  // user will find.
  int gone = 0;
  if (!file_->is_at(item_.path, &gone))
    return end(Status::incomplete, gone == ENOENT || gone == ENOTDIR ? Failure{.kind = FailureKind::file_removed}
                                                                     : Failure{.kind = FailureKind::folder_lost, .error = gone});
  if (total >= 0 && file_->size() != total) return end(Status::incomplete, {.kind = FailureKind::file_removed});
  end(run_bytes_ > 0 ? Status::complete_new : Status::complete);
}

// After an exception: the run lets go of the item, and a request that is pending is honoured
// as the normal end honours it, so that no request waits for a worker that is gone.
void end_after_exception(Tinetfile& item, uint64_t run) noexcept {
  const auto owns = [&item, run] {
    std::lock_guard lock(item.io_mutex);
    return item.active_run == run;
  };
  try {
    Status now;
    {
      std::lock_guard lock(item.io_mutex);
      if (item.active_run != run) return;
      now = end_run(item, Status::incomplete);
      if (!is_request(now)) {
        item.set_failure({.kind = FailureKind::system_error});
        return;
      }
    }
    // The run owns the item until it honours the request, so no new run can have made these
    // files yet. They go as a write would, under write_mutex: io_mutex never waits on the disk.
    if (now == Status::delete_request) {
      std::lock_guard written(item.write_mutex);
      if (owns()) remove_files(item);
    }
    std::lock_guard lock(item.io_mutex);
    if (item.active_run != run) return;
    honour_request(item, now);
  } catch (...) {
    log::swallowed("worker: ending the run");
    // Nothing more can be done; the run no longer owns the item.
  }
}

}  // namespace

void download_worker(std::shared_ptr<Tinetfile> item, uint64_t run, RunPolicy policy) {
  if (!item || run == 0) return;
  try {
    // A stream of parts has a run of its own; a plain download is one stream into one file.
    if (item->plan)
      run_parts(item, run, policy);
    else
      Run(item, run, std::move(policy)).perform();
  } catch (...) {
    log::swallowed("worker: the run");
    end_after_exception(*item, run);
  }
}

namespace {

bool start_run(OwnedThreads& owner, const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
               std::function<void()> after_run, bool stoppable) {
  const uint64_t run = claim_run(*item);
  if (run == 0) return false;
  // Told at the owner's end to a run still going: left idle, as a pause leaves it.
  std::function<void()> stop;
  if (stoppable)
    stop = [weak = std::weak_ptr<Tinetfile>(item), run] {
      // Weak: a finished run's entry, not yet reaped, holds no item.
      const auto item = weak.lock();
      if (!item) return;
      {
        std::lock_guard lock(item->io_mutex);
        if (item->active_run != run) return;
      }
      stop_transfer(*item);
      settle_stop(*item);
    };
  const bool started = owner.start("worker: the run", [item, run, policy = std::move(policy), after = std::move(after_run)] {
    download_worker(item, run, policy);
    if (!after) return;
    try {
      after();
    } catch (...) {
      log::swallowed("worker: telling the end of the run");
      // The front end's safety tick still finds the free place.
    }
  }, std::move(stop));
  // Whatever kept the thread from starting, the run it claimed is given back.
  if (!started) give_back_run(*item, run);
  return started;
}

}  // namespace

bool start_worker_on(OwnedThreads& owner, const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
                     std::function<void()> after_run) {
  // The session stops its runs itself, knowing which are still transfers.
  return start_run(owner, item, std::move(policy), std::move(after_run), false);
}

bool start_worker(const std::shared_ptr<Tinetfile>& item) { return start_worker_then(item, {}, {}); }

bool start_worker_then(const std::shared_ptr<Tinetfile>& item, RunPolicy policy,
                       std::function<void()> after_run) {
  // Ended as the process exits: its runs still going are stopped and joined. What they use at
  // that point (the log, the open requests) is never destroyed.
  static OwnedThreads process_runs;
  return start_run(process_runs, item, std::move(policy), std::move(after_run), true);
}

}  // namespace zephyra

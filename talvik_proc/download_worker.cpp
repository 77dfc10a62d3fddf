#include "talvik_proc/download_worker.h"

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "talvik_proc/fetch.h"
#include "talvik_proc/sidecar.h"
#include "talvik_proc/text.h"

namespace zephyra {

namespace {

constexpr const char* kAgent = "IExplorer";
std::atomic<uint64_t> next_run{1};

// Writes a status unless a request of the user interface is pending: a request is only ever
// replaced by honouring it.
void set_status_unless_request(Tinetfile& item, Status next) {
  Status current = item.status.load();
  while (!is_request(current) && !item.status.compare_exchange_weak(current, next)) {
  }
}

class Run {
 public:
  Run(std::shared_ptr<Tinetfile> item, uint64_t id) : keep_(std::move(item)), item_(*keep_), id_(id) {}
  void perform();

 private:
  using Lock = std::unique_lock<std::mutex>;
  Lock lock() { return Lock(item_.io_mutex); }
  bool owns(const Lock&) const { return item_.active_run == id_; }

  // The end of a run that still owns the item; all of them under io_mutex.
  void let_go(const Lock&);
  void finish(const Lock& l, Status status);
  void honour(const Lock& l, Status request);
  bool open_stream(const std::string& range_header);
  bool open_output(int64_t expected);
  bool resume(int64_t size);
  void read_loop();

  std::shared_ptr<Tinetfile> keep_;  // the item lives as long as its run
  Tinetfile& item_;
  const uint64_t id_;
  std::shared_ptr<inet::Service> service_;
  std::shared_ptr<inet::Request> request_;
  int64_t run_bytes_ = 0;
};

void Run::let_go(const Lock&) {
  if (item_.url_handle) item_.url_handle->close();
  item_.url_handle.reset();
  if (item_.inet_handle) item_.inet_handle->close();
  item_.inet_handle.reset();
  item_.file_open = false;
  item_.outfile.reset();
  item_.active_run = 0;
}

void Run::finish(const Lock& l, Status status) {
  let_go(l);
  set_status_unless_request(item_, status);
  // A request that came in at the very end is still honoured rather than left dangling.
  Status current = item_.status.load();
  if (is_request(current)) honour(l, current);
}

void Run::honour(const Lock& l, Status request) {
  let_go(l);
  if (request == Status::delete_request) {
    files::remove(item_.path);
    files::remove(sidecar_path(folder_of(item_.path), item_.id));
  }
  Status expected = request;
  item_.status.compare_exchange_strong(expected, Status::idle);
}

bool Run::open_stream(const std::string& range_header) {
  if (request_) {
    // The answer to the plain request is dropped before the ranged one is sent.
    auto l = lock();
    if (!owns(l)) return false;
    item_.url_handle.reset();
    request_->close();
    request_.reset();
  }
  auto request = inet::Request::open(*service_, item_.url, range_header, inet::kNoFlags);
  auto l = lock();
  if (!owns(l)) return false;
  item_.url_handle = request;
  request_ = std::move(request);
  return true;
}

void Run::perform() {
  {
    auto l = lock();
    if (!owns(l)) return;
    if (item_.path.empty() || item_.url.empty()) {
      item_.active_run = 0;
      set_status_unless_request(item_, Status::no_source);
      return;
    }
    item_.content.clear();
    item_.received = 0;
    item_.file_open = false;
    service_ = std::make_shared<inet::Service>(kAgent);
    item_.inet_handle = service_;
  }

  if (!open_stream("")) return;
  {
    auto l = lock();
    if (!owns(l)) return;
    // Only the stream itself may reach the files: no sidecar, no output file for an error page.
    if (!request_ || request_->http_status() >= 400) return finish(l, Status::open_failed);
    item_.total = reported_size(*request_);
  }

  const int64_t total = item_.total;
  const std::string sidecar = sidecar_path(folder_of(item_.path), item_.id);
  const int64_t expected = read_sidecar_size(sidecar).value_or(0);
  {
    auto l = lock();
    if (!owns(l)) return;
    if (expected != total &&
        !write_sidecar(sidecar, {total, item_.path, item_.name, extension_of(item_.path)}))
      return finish(l, Status::open_failed);
  }
  if (!open_output(expected)) return;
  read_loop();
}

bool Run::open_output(int64_t expected) {
  const int64_t total = item_.total;
  // A size of 0 gives no range worth asking for: such a stream always starts afresh.
  const bool resumable = total > 0 && expected == total && files::exists(item_.path);
  auto l = lock();
  if (!owns(l)) return false;
  if (!resumable) {
    item_.outfile = files::OutputFile::create(item_.path);
    if (!item_.outfile) {
      finish(l, Status::open_failed);
      return false;
    }
    item_.file_open = true;
    return true;
  }
  item_.outfile = files::OutputFile::open_existing(item_.path);
  const int64_t size = item_.outfile ? item_.outfile->size() : -1;
  if (size < 0 || !item_.outfile->seek(size)) {
    finish(l, Status::open_failed);
    return false;
  }
  item_.file_open = true;
  item_.received = size;
  l.unlock();
  return resume(size);
}

bool Run::resume(int64_t size) {
  const int64_t total = item_.total;
  const std::string range = "Range: bytes=" + std::to_string(size) + "-" + std::to_string(total);
  if (!open_stream(range)) return false;
  auto l = lock();
  if (!owns(l)) return false;
  const long http = request_ ? request_->http_status() : 0;
  if (http == 206) return true;
  if (http == 200) {
    // The server sends the whole stream: start the file again rather than append it.
    if (!item_.outfile->truncate_to_start()) {
      finish(l, Status::open_failed);
      return false;
    }
    item_.received = 0;
    return true;
  }
  if (http == 416 && size == total) {
    finish(l, Status::complete);  // nothing was missing
    return false;
  }
  finish(l, Status::open_failed);  // the file keeps its bytes
  return false;
}

void Run::read_loop() {
  std::vector<char> buffer(inet::kReadChunk);
  for (;;) {
    const Status seen = item_.status.load();
    if (is_request(seen)) {
      auto l = lock();
      if (owns(l)) honour(l, seen);
      return;
    }
    const std::size_t count = request_->read(buffer.data(), buffer.size());
    auto l = lock();
    if (!owns(l)) return;  // stopped: the item is no longer ours to write
    if (count == 0) break;
    run_bytes_ += static_cast<int64_t>(count);
    Status idle = Status::idle;
    item_.status.compare_exchange_strong(idle, Status::receiving);
    if (!item_.outfile->write_all(buffer.data(), count)) {
      // A full disk: the run ends without pretending to be complete.
      return finish(l, Status::incomplete);
    }
    // Counted once they are in the file: a reader that sees the whole size finds the whole file.
    item_.received += static_cast<int64_t>(count);
  }
  auto l = lock();
  if (!owns(l)) return;
  const int64_t received = item_.received, total = item_.total;
  Status end = received < total ? Status::incomplete
               : run_bytes_ > 0 ? Status::complete_new
                                : Status::complete;
  finish(l, end);
}

}  // namespace

uint64_t claim_run(Tinetfile& item) {
  std::lock_guard lock(item.io_mutex);
  if (item.active_run != 0) return 0;
  item.active_run = next_run.fetch_add(1);
  return item.active_run;
}

void download_worker(std::shared_ptr<Tinetfile> item, uint64_t run) {
  if (!item || run == 0) return;
  try {
    Run(item, run).perform();
  } catch (...) {
    // Out of memory or a failed thread-library call: let go of the item so it can be started
    // again, and never leave it looking active with no worker behind it.
    std::lock_guard lock(item->io_mutex);
    if (item->active_run != run) return;
    item->active_run = 0;
    item->url_handle.reset();
    item->inet_handle.reset();
    item->file_open = false;
    item->outfile.reset();
    set_status_unless_request(*item, Status::incomplete);
  }
}

bool start_worker(const std::shared_ptr<Tinetfile>& item) {
  const uint64_t run = claim_run(*item);
  if (run == 0) return false;
  try {
    std::thread(download_worker, item, run).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard lock(item->io_mutex);
    if (item->active_run == run) item->active_run = 0;
    return false;
  }
}

void stop_transfer(Tinetfile& item) {
  item.status = Status::pause_request;
  std::lock_guard lock(item.io_mutex);
  item.active_run = 0;
  if (item.url_handle) item.url_handle->close();
  item.url_handle.reset();
  if (item.inet_handle) item.inet_handle->close();
  item.inet_handle.reset();
  if (item.file_open) {
    item.file_open = false;
    item.outfile.reset();
  }
}

}  // namespace zephyra

#include "talvik_proc/item_life.h"

#include <atomic>
#include <mutex>

#include "talvik_proc/item_journal.h"

namespace zephyra {

namespace {

std::atomic<uint64_t> next_run{1};
ItemJournal& journal() {
  static ItemJournal steps;
  return steps;
}

bool move(Tinetfile& item, Status from, Status to) {
  if (!item.status.compare_exchange_strong(from, to)) return false;
  note_change(item);
  return true;
}

// Closes the item's handles and lets go of its output file; under io_mutex.
void let_go(Tinetfile& item) {
  if (item.url_handle) item.url_handle->close();
  item.url_handle.reset();
  if (item.inet_handle) item.inet_handle->close();
  item.inet_handle.reset();
  item.file_open = false;
  item.outfile.reset();
}

// ...and disowns its run.
void release(Tinetfile& item) {
  let_go(item);
  item.active_run = 0;
  note_change(item);
}

// The item has just become idle for a new run.
StartResult start_idle(const std::shared_ptr<Tinetfile>& item, const WorkerStarter& start) {
  if (start(item)) return StartResult::started;
  move(*item, Status::idle, Status::queued);
  return StartResult::requeued;
}

}  // namespace

void note_change(Tinetfile& item) {
  item.changes.fetch_add(1);
  journal().note(item.serial);
}

uint64_t item_changes() { return journal().end(); }

std::optional<std::vector<uint64_t>> items_changed(uint64_t from, uint64_t to) {
  return journal().between(from, to);
}

bool in_motion(Status status, bool paused) {
  return status == Status::receiving || is_request(status) || (status == Status::idle && !paused);
}

void begin_life(Tinetfile& item, bool whole) {
  item.status.store(whole ? Status::complete : Status::queued);
}

uint64_t claim_run(Tinetfile& item) {
  std::lock_guard lock(item.io_mutex);
  if (item.active_run != 0) return 0;
  const uint64_t run = next_run.fetch_add(1);
  item.active_run = run;
  note_change(item);
  return run;
}

void give_back_run(Tinetfile& item, uint64_t run) {
  std::lock_guard lock(item.io_mutex);
  if (item.active_run != run) return;
  item.active_run = 0;
  note_change(item);
}

StartResult claim_and_start(const std::shared_ptr<Tinetfile>& item, const WorkerStarter& start) {
  if (!move(*item, Status::queued, Status::idle)) return StartResult::not_claimed;
  return start_idle(item, start);
}

StartResult start_stopped(const std::shared_ptr<Tinetfile>& item, const WorkerStarter& start) {
  settle_stop(*item);
  return start_idle(item, start);
}

void stop_transfer(Tinetfile& item) {
  item.status.store(Status::pause_request);
  note_change(item);
  // Never waits on the disk: the run writes under write_mutex, which is not taken here, and
  // closes its file itself. A write it began before this point completes (bytes of the stream
  // at their place); none begins after it.
  std::lock_guard lock(item.io_mutex);
  release(item);
}

bool pause_transfer(Tinetfile& item) {
  Status current = item.status.load();
  do {
    if (is_complete(current) || is_request(current)) return false;
  } while (!item.status.compare_exchange_weak(current, Status::pause_request));
  note_change(item);
  std::lock_guard lock(item.io_mutex);
  release(item);
  return true;
}

bool is_paused(const Tinetfile& item) {
  // Idle on both sides of the owner's read: a run that ends meanwhile leaves idle for its
  // outcome first (end_run), and one claimed meanwhile raises the changes after it.
  return item.status.load() == Status::idle && item.active_run.load() == 0 &&
         item.status.load() == Status::idle;
}

void settle_stop(Tinetfile& item) {
  // Already idle when the run, ending at that moment, honoured the request itself.
  move(item, Status::pause_request, Status::idle);
}

void wait_for_write(Tinetfile& item) {
  // A write holds write_mutex from its owner check to its count; none starts after the stop.
  const std::lock_guard written(item.write_mutex);
}

bool request_delete(Tinetfile& item) {
  return move(item, Status::receiving, Status::delete_request);
}

void mark_receiving(Tinetfile& item) {
  move(item, Status::idle, Status::receiving);
}

Status end_run(Tinetfile& item, Status outcome) {
  // Let go before the outcome shows, so whoever sees it finds the handles let go. The run stays
  // the owner until the outcome is in: a request that comes meanwhile is still its to honour.
  let_go(item);
  Status current = item.status.load();
  while (!is_request(current)) {
    if (item.status.compare_exchange_weak(current, outcome)) {
      item.active_run = 0;
      note_change(item);
      return outcome;
    }
  }
  return current;
}

void honour_request(Tinetfile& item, Status request) {
  release(item);
  move(item, request, Status::idle);
}

bool run_owns(Tinetfile& item, uint64_t run) {
  std::lock_guard lock(item.io_mutex);
  return item.active_run == run;
}

std::optional<Status> end_owned_run(Tinetfile& item, uint64_t run, Status outcome, Failure why) {
  std::lock_guard lock(item.io_mutex);
  if (item.active_run != run) return std::nullopt;
  const Status now = end_run(item, outcome);
  if (is_request(now)) return now;
  if (why.kind != FailureKind::none) {
    item.set_failure(std::move(why));
    note_change(item);  // the row's reason
  }
  return std::nullopt;
}

bool mark_opened(Tinetfile& item) {
  return move(item, Status::complete_new, Status::complete);
}

bool requeue_failed(Tinetfile& item, Status failed) {
  return move(item, failed, Status::queued);
}

bool requeue_paused(Tinetfile& item) {
  // Under io_mutex, as claim_run: a starter's claim and this test never interleave.
  std::lock_guard lock(item.io_mutex);
  return item.active_run == 0 && move(item, Status::idle, Status::queued);
}

}  // namespace zephyra

// An item's life: its status and the run that owns it change only through the functions here.
//
// The rules. Each step is one compare-exchange, so of two threads racing for one item one wins
// and the other sees the item as it is now.
//
//   from                          to                           who
//   (new, not yet shared)         queued; complete for a       the table (begin_life)
//                                 file found whole
//   queued                        idle, owned by a new run     the scheduler tick (claim_and_start)
//   any, after stop_transfer      idle, owned by a new run     start and restart (start_stopped)
//   idle, its thread can't start  queued                       the two above, so the next tick
//                                                              tries again: never idle without a
//                                                              run, holding an active place
//   any                           pause_request, run disowned  stop_transfer (start, restart,
//                                                              delete file, the CLI's stop)
//   any but complete and the      pause_request, run disowned  pause_transfer (pause), so a pause
//   requests                                                   never undoes a finished file
//   pause_request, run disowned   idle                         whoever stopped it (settle_stop)
//   receiving                     delete_request               restart of a running item
//   idle                          receiving                    the run, at its first bytes
//   idle, receiving               its outcome: complete_new,   the run, at its end (end_run)
//                                 complete, incomplete,
//                                 open_failed, no_source
//   pause_ or delete_request      idle                         the run that owns the item
//                                                              (honour_request)
//   complete_new                  complete                     the scheduler, opening the file
//   incomplete, open_failed       queued                       the retries (requeue_failed)
//   any failed ending             queued                       retry failed (requeue_failed)
//   idle with no run (paused)     queued                       start all (requeue_paused), so
//                                                              the tick starts it within maxdls
//
// - A run writes only while it owns the item (active_run, under io_mutex), so a stopped run
//   writes nothing more, and an item is never idle or receiving for a run that is gone.
// - A pending request is only ever replaced by honouring it: a run's outcome never overwrites
//   one. stop_transfer takes the item from its run at once, so its pause_request replaces any
//   request and is honoured by its caller, not by the run.
// - Handles and the output file are let go here only, when a run ends, honours or is stopped.
// - Every step raises the item's changes, and item_changes(), after it: a reader looks again
//   only at items whose changes moved and at those in motion (in_motion).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

// Raises the item's changes and item_changes(); after the change it tells of.
void note_change(Tinetfile& item);
// Raised with every item's changes: a reader that saw the same value knows no item's changed.
uint64_t item_changes();
// The serials of the items that changed from one item_changes() to a later one, in order;
// nullopt when too many changed for them all to be kept (ItemJournal).
std::optional<std::vector<uint64_t>> items_changed(uint64_t from, uint64_t to);
// After a run wrote a count the rows show (received, total, parts): a write that lands once
// the item left receiving (a stop meanwhile) is told as a change; one while receiving is not,
// so the transfer's own writes touch nothing shared.
inline void note_count(Tinetfile& item) {
  if (item.status.load() != Status::receiving) note_change(item);
}
// Receiving, starting (idle with a run) or a request pending: its counts may move without a
// change told.
bool in_motion(Status status, bool paused);

// Claims a run and starts its worker; false when no worker was started.
using WorkerStarter = std::function<bool(const std::shared_ptr<Tinetfile>&)>;

enum class StartResult {
  not_claimed,  // the item was not queued (any more)
  started,
  requeued,  // no worker could be started: back in the queue
};

// Before the item is shared: queued, or complete when `whole` (a finished file, no stream).
void begin_life(Tinetfile& item, bool whole);

// Makes a new run the owner of the item; 0 when a live run already owns it, so an item never
// has two workers. Done by the starter, before the thread exists, so a stop that comes before
// the thread runs also stops that run.
uint64_t claim_run(Tinetfile& item);
// A run whose thread never started gives the item back.
void give_back_run(Tinetfile& item, uint64_t run);

// queued -> idle -> a run.
StartResult claim_and_start(const std::shared_ptr<Tinetfile>& item, const WorkerStarter& start);
// A stopped item -> idle -> a run.
StartResult start_stopped(const std::shared_ptr<Tinetfile>& item, const WorkerStarter& start);

// Writes pause_request, closes the item's handles and output file, and disowns the running run,
// which then writes nothing more into the item.
void stop_transfer(Tinetfile& item);
// As stop_transfer, but false, changing nothing, for a complete item (also one whose run ends
// complete meanwhile) and one a stop is pending on.
bool pause_transfer(Tinetfile& item);
// The stopper honours its own pause: the item stays idle, with no worker.
void settle_stop(Tinetfile& item);
// Idle with no run owning it: stopped, and nothing starts it until someone does (the window
// calls it paused). An idle item with a run is starting.
// Reads no lock: a run claimed or ending meanwhile is told by the item's changes.
bool is_paused(const Tinetfile& item);
// After stop_transfer: waits for a write the disowned run began before the stop, so the item's
// byte count is what its file holds. Waits on the disk: not for the window's thread.
void wait_for_write(Tinetfile& item);
// receiving -> delete_request; false when the item was not receiving (its run has ended).
bool request_delete(Tinetfile& item);

// The run's own steps, under io_mutex while it owns the item.
void mark_receiving(Tinetfile& item);
// The run ends with `outcome` and lets go; a pending request is returned instead, for the run
// (still the owner) to honour.
Status end_run(Tinetfile& item, Status outcome);
// The run lets go and the request leaves the item idle.
void honour_request(Tinetfile& item, Status request);
// True while `run` owns the item; takes io_mutex.
bool run_owns(Tinetfile& item, uint64_t run);
// Runs `write` under write_mutex while `run` owns the item, so a stopped run writes nothing
// more; false when it does not own it or `write` fails.
template <class Fn>
bool write_as_owner(Tinetfile& item, uint64_t run, Fn&& write) {
  std::lock_guard written(item.write_mutex);
  if (!run_owns(item, run) || !write()) return false;
  note_count(item);
  return true;
}
// end_run for the run `run` when it still owns the item, taking io_mutex: the outcome stands
// with `why` (none leaves the failure as it is) and nullopt comes back, or a request that came
// meanwhile comes back for the run to honour. Nullopt too when the run no longer owns the item.
std::optional<Status> end_owned_run(Tinetfile& item, uint64_t run, Status outcome, Failure why);

// complete_new -> complete; false when another step got there first.
bool mark_opened(Tinetfile& item);
// A failed ending -> queued; false when the item moved meanwhile.
bool requeue_failed(Tinetfile& item, Status failed);
// Paused (idle, no run owning it) -> queued; false for any other item, a starting one too.
bool requeue_paused(Tinetfile& item);

}  // namespace zephyra

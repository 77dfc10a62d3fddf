// The record of one download (and of a one-off file fetch); its status codes are in status.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/files/files.h"
#include "platform/net/inet.h"
#include "talvik_proc/failure.h"
#include "talvik_proc/part_plan.h"
#include "talvik_proc/status.h"

namespace zephyra {

// A number no other item of this process had or will have.
inline uint64_t next_item_serial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

struct Tinetfile {
  // Tells items apart where an address can't: a freed item's memory may hold the next one.
  const uint64_t serial = next_item_serial();

  // Guards the run's handles, the output file and which run owns them. stop_transfer takes it
  // too, so a handle is never used after another thread closed it. Nobody holds it across file
  // or network I/O: the user interface never waits on the disk. Lock order: a run's
  // plan_mutex_ (segments.h), then write_mutex, then io_mutex; neither other is taken under it.
  std::mutex io_mutex;
  std::shared_ptr<inet::Service> inet_handle;       // io_mutex
  std::shared_ptr<inet::Request> url_handle;        // io_mutex
  // The run keeps a reference of its own and closes the file itself, so a stop never closes a
  // file another thread writes to.
  std::shared_ptr<files::OutputFile> outfile;       // io_mutex
  // Written under io_mutex; 0 when no live run owns the item; see item_life.h. Atomic so that
  // is_paused reads it without the lock, for thousands of rows a tick.
  std::atomic<uint64_t> active_run{0};
  // Held by a run across each write to its files together with the owner check before it, so a
  // run writes only while it owns the item. The window never takes it; zephyra-cli waits on it
  // once after a stop (wait_for_write). Lock order: a run's plan_mutex_ (segments.h), then
  // write_mutex, then io_mutex.
  std::mutex write_mutex;

  // Set before the item is shared and never changed while it is in the table.
  std::string url;
  std::string name;
  std::string id;
  std::string path;
  // The path with its folder resolved (symbolic links, "dir/" and "dir"): two items with one key
  // write one file.
  std::string path_key;
  // The size the resolver probed, 0 when unknown: the size the file must reach when the answer
  // carries no Content-Length.
  int64_t expected_size = 0;
  // What the download history records of the item when it ends complete; set before it is
  // shared, empty for an item found complete on disk.
  std::string title;
  std::string stream_type;  // the chosen stream's media type
  std::string quality;      // the chosen stream's quality word, empty when the page gave none
  // A stream of parts (HLS, DASH), or a file to keep only the audio of: its parts and how they
  // are joined; null for a plain download of `url` into `path`.
  std::shared_ptr<const PartPlan> plan;
  // The address of another site the item was asked by (its file, playlist or manifest): the
  // stored queue holds it in place of the id. Empty for the site's videos.
  std::string address;
  // A live plan (plan->live) reads its playlist again through this, about every
  // plan->target_seconds, on the run's thread: new parts (by sequence number) are fetched until
  // the item is stopped or the reading says the playlist has ended. Set with the plan; empty:
  // only the parts the plan lists are fetched. Its waits must be bounded (a page fetch's).
  std::function<LiveReading()> reload_live_parts;
  // Raised by the one that records the item's completion in the history: once per item.
  std::atomic<bool> recorded{false};

  // Written by the item's worker, read by any thread without a lock.
  std::atomic<int64_t> total{0};
  // Every byte of the stream the item holds: its file and the parts beside it (segments.h),
  // each byte once. What the rows, the speed and the CLI count.
  std::atomic<int64_t> received{0};
  // The file's own bytes, the stream's prefix: where the run's main connection goes on.
  std::atomic<int64_t> in_file{0};
  std::atomic<bool> file_open{false};  // written under io_mutex
  // Bytes this process's runs of the item wrote to its file, added up over every run: what moved
  // in this session, unlike `received`, which counts the bytes already on disk too.
  std::atomic<int64_t> fetched{0};
  // Connections open for the run of a file in parts, its main one too, as the run last counted
  // them; 0 before it did (the session clears it as it starts a run). Read by the details of the
  // item.
  std::atomic<int32_t> connections{0};
  // A stream of parts: how many parts the plan holds and how many are whole on disk; 0 and 0
  // for a plain download. The row shows them while the total is unknown.
  std::atomic<int64_t> parts_total{0};
  std::atomic<int64_t> parts_done{0};
  // Written by the worker, the scheduler, the item commands, the table and the CLI's stop and
  // retries, only through item_life.h, which says who may make which step; read by any thread.
  std::atomic<Status> status{Status::queued};
  // The HTTP status of the last answer a run got (0 before one came or when none came).
  std::atomic<int32_t> http_status{0};
  // Raised after every step of the item's life and every count a stopped run writes late
  // (item_life.h's note_change): a reader that saw the same value and an item not in motion has
  // seen its status, counts and pause as they are. Last, so the counts a run writes at every
  // block keep their places (placed among them, the 1 GiB transfer ran slower).
  std::atomic<uint64_t> changes{0};

  // Why the item's last run failed (or the note a run left, a restart from byte 0); none while
  // nothing failed. Any thread may write or read it.
  void set_failure(Failure why) {
    std::lock_guard l(failure_mutex_);
    failure_ = std::move(why);
  }
  Failure failure() const {
    std::lock_guard l(failure_mutex_);
    return failure_;
  }
  // The failure in the core's English words ("HTTP 404", "disk full"...); empty for none.
  std::string reason() const { return describe(failure()); }

 private:
  mutable std::mutex failure_mutex_;
  Failure failure_;  // failure_mutex_
};

}  // namespace zephyra

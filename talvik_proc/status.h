// The status codes of a download and what kind of state each is. The predicates are switches
// without a default, so a status added later is named by the compiler in each of them.
#pragma once

#include <cstdint>

namespace zephyra {

enum class Status : int32_t {
  queued = -1,
  idle = 0,  // counts as active
  receiving = 5,  // counts as active
  complete_new = 125,
  complete = 126,
  incomplete = -2,
  no_source = -3,
  open_failed = -4,
  pause_request = -26,
  delete_request = -27,
};

// A run owns the item: it is starting or receiving.
constexpr bool is_active(Status s) {
  switch (s) {
    case Status::idle:
    case Status::receiving: return true;
    case Status::queued:
    case Status::complete_new:
    case Status::complete:
    case Status::incomplete:
    case Status::no_source:
    case Status::open_failed:
    case Status::pause_request:
    case Status::delete_request: return false;
  }
  return false;
}

// A stop was asked of the item's run and it has not yet let go.
constexpr bool is_request(Status s) {
  switch (s) {
    case Status::pause_request:
    case Status::delete_request: return true;
    case Status::queued:
    case Status::idle:
    case Status::receiving:
    case Status::complete_new:
    case Status::complete:
    case Status::incomplete:
    case Status::no_source:
    case Status::open_failed: return false;
  }
  return false;
}

// The file is whole: received by this run (complete_new) or found so (complete).
constexpr bool is_complete(Status s) {
  switch (s) {
    case Status::complete_new:
    case Status::complete: return true;
    case Status::queued:
    case Status::idle:
    case Status::receiving:
    case Status::incomplete:
    case Status::no_source:
    case Status::open_failed:
    case Status::pause_request:
    case Status::delete_request: return false;
  }
  return false;
}

// The last run or resolution ended without the whole file; the item carries a reason.
constexpr bool is_failed(Status s) {
  switch (s) {
    case Status::incomplete:
    case Status::no_source:
    case Status::open_failed: return true;
    case Status::queued:
    case Status::idle:
    case Status::receiving:
    case Status::complete_new:
    case Status::complete:
    case Status::pause_request:
    case Status::delete_request: return false;
  }
  return false;
}

// Nothing more happens to the item until someone queues it again.
constexpr bool has_ended(Status s) { return is_complete(s) || is_failed(s); }

}  // namespace zephyra

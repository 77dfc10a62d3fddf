/*
 * Maps each status to fixed English text in three switches without a default, so a compiler that
 * warns about unhandled enumerators points at each table when a status is added. The results are
 * string literals: never null, valid for the whole run and not to be freed.
 */
#include "talvik_proc/status_words.h"

namespace zephyra {

const char* status_word(Status status) {
  switch (status) {
    case Status::queued: return "queued";
    case Status::idle: return "starting";
    case Status::receiving: return "receiving";
    case Status::complete_new:
    case Status::complete: return "complete";
    case Status::incomplete: return "incomplete";
    case Status::no_source: return "no_source";
    case Status::open_failed: return "open_failed";
    case Status::pause_request: return "pausing";
    case Status::delete_request: return "deleting";
  }
  return "unknown";  // a number no Status names, read from outside
}

const char* status_phrase(Status status) {
  switch (status) {
    case Status::complete_new: return "download complete";
    case Status::no_source: return "no source";
    case Status::open_failed: return "could not be opened";
    // Statuses without a phrase of their own borrow the machine word, so `complete` reads
    // "complete" where `complete_new` reads "download complete".
    case Status::queued:
    case Status::idle:
    case Status::receiving:
    case Status::complete:
    case Status::incomplete:
    case Status::pause_request:
    case Status::delete_request: return status_word(status);
  }
  return "unknown";
}

// Words exist for just the three statuses is_failed accepts; a new failure status needs a case in
// both.
const char* failure_words(Status status) {
  switch (status) {
    case Status::incomplete: return "incomplete";
    case Status::no_source: return "no stream found";
    case Status::open_failed: return "the server refused the download";
    case Status::queued:
    case Status::idle:
    case Status::receiving:
    case Status::complete_new:
    case Status::complete:
    case Status::pause_request:
    case Status::delete_request: return "";
  }
  return "";
}

}  // namespace zephyra

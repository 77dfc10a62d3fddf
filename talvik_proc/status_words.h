// The English words of each status, one table for each kind of reader. The window has its own,
// translated words (Unit1/download_list_delegate.cpp); these stay English for machines, the
// terminal and the log.
#pragma once

#include "talvik_proc/status.h"

namespace zephyra {

// One word for machines (zephyra-cli's JSON "status", its event lines, the log): queued,
// starting, receiving, complete (both complete statuses), incomplete, no_source, open_failed,
// pausing, deleting.
const char* status_word(Status status);

// Words for a person at a terminal: as status_word, but "download complete" for a file this run
// received, "no source" and "could not be opened".
const char* status_phrase(Status status);

// What a failure says where the item kept no reason of its own, in a sentence a notification can
// show: "incomplete", "no stream found", "the server refused the download"; empty for a status
// that is no failure.
const char* failure_words(Status status);

}  // namespace zephyra

// What a command on the selected rows of the download list did.
#pragma once

namespace zephyra {

struct CommandResult {
  int items = 0;                // items the command acted on
  int workers_started = 0;      // new runs started
  int workers_not_started = 0;  // no thread could be started: the item went back to queued
  int files_deleted = 0;        // output and sidecar files removed
  int files_not_deleted = 0;    // existing files that could not be removed
  int files_kept_shared = 0;    // sidecar files left for another item in the table that uses them
  int items_kept = 0;           // delete file: items left in the table, files and all, because
                                // the user kept the files that had no trash to go to
  bool list_saved = true;       // the two delete commands: dllist was written
  int not_opened = 0;           // open file, open on site: no handler took the file or address
  bool operator==(const CommandResult&) const = default;
};

}  // namespace zephyra

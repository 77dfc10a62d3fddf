// The two-second scheduler tick: hands a listing scan's finds to the pick dialog, starts queued
// transfers while fewer than maxdls items are active, and opens finished files when asked to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "manager/shell.h"
#include "resolve/candidates.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/download_worker.h"

namespace zephyra {

using PickHandOff = std::function<void(CandidateList)>;

struct TickInputs {
  int32_t maxdls = 5;
  bool execafterdl = false;  // the settings dialog's "Execute file after download", as it stands
};

// One tick's work, on the UI thread. The timer's own stop and restart belong to the caller.
// Returns how many transfers it started. An item whose worker can't start goes back to the
// queue for the next tick (talvik_proc/item_life.h has the rules).
int scheduler_tick(const DownloadTable& table, const TickInputs& inputs, Candidates& candidates,
                   const PickHandOff& show_pick, Shell& shell,
                   const WorkerStarter& start = start_worker);
// The same over a snapshot of the table the caller took (and may use for more of its step).
int scheduler_tick(const std::vector<std::shared_ptr<Tinetfile>>& items, const TickInputs& inputs,
                   Candidates& candidates, const PickHandOff& show_pick, Shell& shell,
                   const WorkerStarter& start = start_worker);

// Opens the file of the item at a table position with the desktop's opener; nothing for a
// position outside the used slots. False when no handler took the file.
bool open_item_file(const DownloadTable& table, int position, Shell& shell);

}  // namespace zephyra

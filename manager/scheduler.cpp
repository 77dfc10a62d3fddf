#include "manager/scheduler.h"

namespace zephyra {

int scheduler_tick(const DownloadTable& table, const TickInputs& inputs, Candidates& candidates,
                   const PickHandOff& show_pick, Shell& shell, const WorkerStarter& start) {
  // A snapshot rather than the table's lock: opening a file may take a while, and resolver
  // threads must be able to append meanwhile. Removals happen on this thread only.
  return scheduler_tick(table.snapshot(), inputs, candidates, show_pick, shell, start);
}

int scheduler_tick(const std::vector<std::shared_ptr<Tinetfile>>& items, const TickInputs& inputs,
                   Candidates& candidates, const PickHandOff& show_pick, Shell& shell,
                   const WorkerStarter& start) {
  // Without a pick dialog the finds stay for whoever resolves (zephyra-cli takes its own).
  if (show_pick)
    if (auto found = candidates.take_pending()) show_pick(std::move(*found));

  int active = 0;
  for (const auto& item : items)
    if (is_active(item->status.load())) ++active;

  int started = 0;
  for (const auto& item : items) {
    const Status status = item->status.load();
    if (status == Status::queued && active < inputs.maxdls) {
      if (claim_and_start(item, start) != StartResult::started) continue;
      ++active;
      ++started;
    } else if (status == Status::complete_new && inputs.execafterdl) {
      if (mark_opened(*item)) shell.open(item->path);
    }
  }
  return started;
}

bool open_item_file(const DownloadTable& table, int position, Shell& shell) {
  const auto item = table.at(position);
  return item && shell.open(item->path);
}

}  // namespace zephyra

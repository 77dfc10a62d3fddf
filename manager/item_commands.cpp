#include "manager/item_commands.h"

#include <memory>
#include <string>

#include "manager/command_offer.h"
#include "manager/file_deletion.h"
#include "manager/row_items.h"
#include "manager/settings_store.h"
#include "platform/files/files.h"
#include "talvik_proc/side_files.h"

namespace zephyra {

namespace {

using Items = std::vector<std::shared_ptr<Tinetfile>>;

std::shared_ptr<Tinetfile> focused_item(const DownloadTable& table, std::optional<int> focused) {
  return focused ? table.at(*focused) : nullptr;
}

void remove_if_exists(const std::string& path, CommandResult& result) {
  if (!files::exists(path)) return;
  if (files::remove(path))
    ++result.files_deleted;
  else
    ++result.files_not_deleted;
}

// The item has just been stopped; a new run takes it from there, or the queue when no thread
// can be started.
void start_run(const std::shared_ptr<Tinetfile>& item, const WorkerStarter& start,
               CommandResult& result) {
  if (start_stopped(item, start) == StartResult::started)
    ++result.workers_started;
  else
    ++result.workers_not_started;
}

bool save_list(const DownloadTable& table, QueueSaver* saver) {
  return saver != nullptr ? saver->save().stored : save_download_list(table).stored;
}

}  // namespace

std::optional<int> focused_row(int list_index) {
  if (list_index < 0) return std::nullopt;
  return list_index;
}

OpenResult open_file_command(const DownloadTable& table, std::optional<int> focused, Shell& shell) {
  if (!focused_item(table, focused)) return OpenResult::no_row;
  return open_item_file(table, *focused, shell) ? OpenResult::opened : OpenResult::no_handler;
}

bool show_file_command(const DownloadTable& table, std::optional<int> focused, Shell& shell) {
  const auto item = focused_item(table, focused);
  if (!item) return false;
  shell.show_in_folder(item->path);
  return true;
}

OpenResult open_on_site_command(const DownloadTable& table, std::optional<int> focused,
                                const VideoSite& site, Shell& shell) {
  const auto item = focused_item(table, focused);
  if (!item) return OpenResult::no_row;
  // Another site's video has no watch page: its own address is where it came from.
  const std::string page = item->address.empty() ? watch_address(site, item->id) : item->address;
  return shell.open(page) ? OpenResult::opened : OpenResult::no_handler;
}

CommandResult pause_command(const DownloadTable& table, const std::vector<int>& rows,
                            const RetryPolicy* retries) {
  CommandResult result;
  for (const auto& item : items_of(table, rows)) {
    // The last test is one step with the stop, so an item that ends complete meanwhile stays so.
    if (!applies_to(ItemCommand::pause, item, retries) || !pause_transfer(*item)) continue;
    settle_stop(*item);
    ++result.items;
  }
  return result;
}

CommandResult start_command(const DownloadTable& table, const std::vector<int>& rows,
                            const WorkerStarter& start) {
  CommandResult result;
  for (const auto& item : items_of(table, rows)) {
    // A receiving or starting item has its run; a second one would be a second writer of its
    // file, and a request would only undo what the user asked for.
    if (!applies_to(ItemCommand::start, item)) continue;
    stop_transfer(*item);
    ++result.items;
    start_run(item, start, result);
  }
  return result;
}

CommandResult restart_command(const DownloadTable& table, const std::vector<int>& rows,
                              const WorkerStarter& start) {
  CommandResult result;
  for (const auto& item : items_of(table, rows)) {
    if (!applies_to(ItemCommand::restart, item)) continue;
    ++result.items;
    // The test and the request are one step: a worker that ends between them must not leave
    // a delete_request behind that no worker will ever honour. When it has ended, the item is
    // restarted as a stopped one.
    if (request_delete(*item)) continue;
    stop_transfer(*item);  // the stopped run writes no file from here on
    if (!item->path.empty()) {
      remove_if_exists(item->path, result);
      remove_side_files(item->path);  // parts of the file that went
    }
    start_run(item, start, result);
  }
  return result;
}

CommandResult delete_item_command(DownloadTable& table, const std::vector<int>& rows,
                                  QueueSaver* saver) {
  CommandResult result;
  const Items targets = items_of(table, rows);
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    // Only the entry goes: a running transfer keeps its item and runs on to its end.
    remove_from_table(table, **it);
    ++result.items;
  }
  result.list_saved = save_list(table, saver);
  return result;
}

CommandResult delete_file_command(DownloadTable& table, const std::vector<int>& rows,
                                  QueueSaver* saver, FileDisposal* disposal) {
  CommandResult result;
  FileRemoval removal(disposal, result);
  for (const FileDeletionTarget& target : file_deletion_targets(table, rows)) {
    if (removal.declined()) {
      ++result.items_kept;
      continue;
    }
    stop_transfer(*target.item);  // the stopped run writes no file from here on
    const bool gone = removal.remove_item_files(target);
    settle_file_deletion(table, *target.item, gone);
    ++(gone ? result.items : result.items_kept);
  }
  result.list_saved = save_list(table, saver);
  return result;
}

CommandResult run_item_command(ItemCommand command, CommandContext& context,
                               const WorkerStarter& start) {
  const auto focus_result = [](bool done) {
    CommandResult result;
    result.items = done ? 1 : 0;
    return result;
  };
  const auto open_result = [&focus_result](OpenResult opened) {
    CommandResult result = focus_result(opened != OpenResult::no_row);
    result.not_opened = opened == OpenResult::no_handler ? 1 : 0;
    return result;
  };
  switch (command) {
    case ItemCommand::open_file:
      return open_result(open_file_command(context.table, context.focused, context.shell));
    case ItemCommand::show_file:
      return focus_result(show_file_command(context.table, context.focused, context.shell));
    case ItemCommand::open_on_site:
      return open_result(
          open_on_site_command(context.table, context.focused, context.site, context.shell));
    case ItemCommand::delete_item:
      return delete_item_command(context.table, context.selected, context.saver);
    case ItemCommand::delete_file:
      return delete_file_command(context.table, context.selected, context.saver, context.disposal);
    case ItemCommand::pause:
      return pause_command(context.table, context.selected, context.retries);
    case ItemCommand::start:
      return start_command(context.table, context.selected, start);
    case ItemCommand::restart:
      return restart_command(context.table, context.selected, start);
  }
  return {};
}

std::vector<int> select_all_rows(int row_count) {
  std::vector<int> rows;
  for (int i = 0; i < row_count; ++i) rows.push_back(i);
  return rows;
}

}  // namespace zephyra

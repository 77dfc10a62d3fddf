#include "manager/item_commands.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "manager/settings_store.h"
#include "platform/files/files.h"
#include "talvik_proc/side_files.h"
#include "talvik_proc/sidecar.h"

namespace zephyra {

namespace {

using Items = std::vector<std::shared_ptr<Tinetfile>>;

// The items behind the rows, in the order of the rows, each once; taken before anything moves.
Items items_of(const DownloadTable& table, const std::vector<int>& rows) {
  const Items all = table.snapshot();
  Items out;
  for (const int row : rows) {
    if (row < 0 || row >= static_cast<int>(all.size())) continue;
    const auto& item = all[static_cast<std::size_t>(row)];
    if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
  }
  return out;
}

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

void remove_from_table(DownloadTable& table, const Tinetfile& item) {
  // Only this thread removes, so the position found is still the item's when removing.
  if (const int position = table.position_of(&item); position >= 0) table.remove(position);
}

bool save_list(const DownloadTable& table, QueueSaver* saver) {
  return saver != nullptr ? saver->save().stored : save_download_list(table).stored;
}

}  // namespace

std::optional<int> focused_row(int list_index) {
  if (list_index < 0) return std::nullopt;
  return list_index;
}

bool open_file_command(const DownloadTable& table, std::optional<int> focused, Shell& shell) {
  const auto item = focused_item(table, focused);
  if (!item) return false;
  open_item_file(table, *focused, shell);
  return true;
}

bool show_file_command(const DownloadTable& table, std::optional<int> focused, Shell& shell) {
  const auto item = focused_item(table, focused);
  if (!item) return false;
  shell.show_in_folder(item->path);
  return true;
}

bool open_on_site_command(const DownloadTable& table, std::optional<int> focused,
                          const VideoSite& site, Shell& shell) {
  const auto item = focused_item(table, focused);
  if (!item) return false;
  shell.open(watch_address(site, item->id));
  return true;
}

CommandResult pause_command(const DownloadTable& table, const std::vector<int>& rows) {
  CommandResult result;
  for (const auto& item : items_of(table, rows)) {
    stop_transfer(*item);
    settle_stop(*item);
    ++result.items;
  }
  return result;
}

CommandResult start_command(const DownloadTable& table, const std::vector<int>& rows,
                            const WorkerStarter& start) {
  CommandResult result;
  for (const auto& item : items_of(table, rows)) {
    // A receiving item has its run; a second one would be a second writer of its file, and a
    // request would only undo what the user asked for.
    if (item->status.load() == Status::receiving) continue;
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

namespace {

// One delete-file command's way with its files: the disposal, and the user's one answer about
// files that have no trash.
class FileRemoval {
 public:
  FileRemoval(FileDisposal* disposal, CommandResult& result)
      : disposal_(disposal != nullptr ? *disposal : plain_), result_(result) {}

  // False when the file stays because the user declined to delete it for good.
  bool remove(const std::string& path) {
    if (!files::exists(path)) return true;
    FileDisposal::Result done = disposal_.dispose(path);
    if (done == FileDisposal::Result::no_trash) {
      if (answer_ == Answer::not_asked)
        answer_ = disposal_.confirm_delete_for_good() ? Answer::delete_for_good : Answer::keep;
      if (answer_ == Answer::keep) return false;
      done = disposal_.delete_for_good(path);
    }
    if (done == FileDisposal::Result::done)
      ++result_.files_deleted;
    else
      ++result_.files_not_deleted;
    return true;
  }
  bool declined() const { return answer_ == Answer::keep; }

 private:
  enum class Answer { not_asked, delete_for_good, keep };
  PlainDelete plain_;
  FileDisposal& disposal_;
  CommandResult& result_;
  Answer answer_ = Answer::not_asked;
};

}  // namespace

CommandResult delete_file_command(DownloadTable& table, const std::vector<int>& rows,
                                  QueueSaver* saver, FileDisposal* disposal) {
  CommandResult result;
  const Items targets = items_of(table, rows);
  // Another item of the same video in the same folder (another quality) shares the sidecar
  // file; without it, that item's partial file would be started afresh by its next run.
  std::set<std::string> kept_sidecars;
  for (const auto& other : table.snapshot())
    if (!other->path.empty() && std::find(targets.begin(), targets.end(), other) == targets.end())
      kept_sidecars.insert(sidecar_path(folder_of(other->path), other->id));
  FileRemoval removal(disposal, result);
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    Tinetfile& item = **it;
    // The user keeps the files without a trash: the items not reached yet stay as they are.
    if (removal.declined()) {
      ++result.items_kept;
      continue;
    }
    stop_transfer(item);  // the stopped run writes no file from here on
    // Without a path there is no file, and its folder would be the root's.
    if (!item.path.empty()) {
      if (!removal.remove(item.path)) {
        settle_stop(item);  // stopped for the attempt: left idle, as a pause leaves it
        ++result.items_kept;
        continue;
      }
      // Parts fetched ahead of the file go with it; they were never a file of the user's.
      remove_side_files(item.path);
      const std::string sidecar = sidecar_path(folder_of(item.path), item.id);
      if (kept_sidecars.count(sidecar) != 0)
        ++result.files_kept_shared;
      else
        removal.remove(sidecar);  // its file is gone: the item goes even when this one stays
    }
    remove_from_table(table, item);
    ++result.items;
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
  switch (command) {
    case ItemCommand::open_file:
      return focus_result(open_file_command(context.table, context.focused, context.shell));
    case ItemCommand::show_file:
      return focus_result(show_file_command(context.table, context.focused, context.shell));
    case ItemCommand::open_on_site:
      return focus_result(
          open_on_site_command(context.table, context.focused, context.site, context.shell));
    case ItemCommand::delete_item:
      return delete_item_command(context.table, context.selected, context.saver);
    case ItemCommand::delete_file:
      return delete_file_command(context.table, context.selected, context.saver, context.disposal);
    case ItemCommand::pause:
      return pause_command(context.table, context.selected);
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

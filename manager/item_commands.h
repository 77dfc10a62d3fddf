// The commands on the rows of the download list; the window decides which rows they act on.
// Every command first turns the rows it is handed into items (shared pointers), then acts on
// those items: removals made while it acts cannot shift its targets onto other items. All of them run on the UI thread; running workers
// are reached only through an item's status and stop_transfer. Failures are values; nothing here
// throws but std::bad_alloc.
#pragma once

#include <optional>
#include <vector>

#include "manager/command_result.h"
#include "manager/file_disposal.h"
#include "manager/queue_saver.h"
#include "manager/retry_policy.h"
#include "manager/scheduler.h"
#include "manager/shell.h"
#include "resolve/video_site.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/download_worker.h"

namespace zephyra {

// The list's item index as the toolkit gives it: -1 when no row is focused.
std::optional<int> focused_row(int list_index);

// What a focused-row command that hands something to the desktop's opener did.
enum class OpenResult {
  no_row,      // no row is focused, or it lies outside the table
  opened,      // a handler took it
  no_handler,  // nothing took it: the user is to be told
};

// Focused-row commands.
// Opens the item's file with the desktop's opener, whatever its status (a partial file too).
OpenResult open_file_command(const DownloadTable& table, std::optional<int> focused, Shell& shell);
// The file manager with the item's file selected; false when no row is focused or it lies
// outside the table.
bool show_file_command(const DownloadTable& table, std::optional<int> focused, Shell& shell);
// The video's watch page on the site.
OpenResult open_on_site_command(const DownloadTable& table, std::optional<int> focused,
                                const VideoSite& site, Shell& shell);

// Selected-row commands; `rows` in list order. Rows outside the table and repeated rows are
// left out, and so are the rows pause, start and restart don't apply to
// (manager/command_offer.h): those items stay as they are.
// Stops every queued, starting or receiving item, and every failed one whose retry waits in
// `retries`, and leaves it idle (paused), with no worker; files stay.
CommandResult pause_command(const DownloadTable& table, const std::vector<int>& rows,
                            const RetryPolicy* retries = nullptr);
// Every queued, paused or failed item is stopped, set idle and given a new run at once,
// outside the maxdls limit.
CommandResult start_command(const DownloadTable& table, const std::vector<int>& rows,
                            const WorkerStarter& start = start_worker);
// Items with a stream: a receiving one gets delete_request, its worker deletes the output and
// sidecar files and leaves it idle (paused), with no new run. Any other is stopped, its output
// file deleted (the sidecar file stays), set idle and given a new run at once.
CommandResult restart_command(const DownloadTable& table, const std::vector<int>& rows,
                              const WorkerStarter& start = start_worker);
// The two delete commands save the download list through `saver` when given (so a failure is
// told as every other save's is; it must be the table's own), else straight to the store.
// Removes the items from the table (files stay; a running transfer runs on to its end), then
// saves the download list, also when nothing was removed.
CommandResult delete_item_command(DownloadTable& table, const std::vector<int>& rows,
                                  QueueSaver* saver = nullptr);
// Stops each item, disposes of its output file and its sidecar file through `disposal` (deleted
// at once when none is given), removes it from the table, then saves the download list, all on
// the calling thread (the window runs the steps of manager/file_deletion.h on a thread of its
// own instead). At the first file with no trash to go to, `disposal` asks once whether to
// delete for good; when the user declines, that item (stopped, idle) and every item after it
// stay in the table with their files.
CommandResult delete_file_command(DownloadTable& table, const std::vector<int>& rows,
                                  QueueSaver* saver = nullptr, FileDisposal* disposal = nullptr);

// The commands of the list's popup menu, its keys and its double click (open_file).
enum class ItemCommand { open_file, show_file, delete_item, delete_file, pause, start, restart, open_on_site };

// What the window hands over to run a command.
struct CommandContext {
  DownloadTable& table;
  std::optional<int> focused;
  std::vector<int> selected;  // list order
  Shell& shell;
  const VideoSite& site;
  QueueSaver* saver = nullptr;  // the table's queue saver, for the delete commands
  FileDisposal* disposal = nullptr;  // delete file: the trash; deleted at once when null
  const RetryPolicy* retries = nullptr;  // pause: which failed rows wait for a retry
};

// Runs one command of the menu, a key or the double click (open_file).
CommandResult run_item_command(ItemCommand command, CommandContext& context,
                               const WorkerStarter& start = start_worker);

// Every row of a list of `row_count` rows, in order.
std::vector<int> select_all_rows(int row_count);

}  // namespace zephyra

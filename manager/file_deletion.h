// "Delete with file" in its steps, apart so that a window can run the disk's part on a thread of
// its own while the table stays with its UI thread: the targets are taken on the table's thread,
// each target's files are disposed of on any thread, then the item is settled on the table's
// thread (manager/item_commands.h runs the three in a row).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "manager/command_result.h"
#include "manager/file_disposal.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

struct FileDeletionTarget {
  std::shared_ptr<Tinetfile> item;
  // Another item of the table, not a target, uses the sidecar (the same video in another
  // quality): without it that item's partial file would be started afresh by its next run.
  bool sidecar_shared = false;
};

// The table's thread: the rows' items in the order they are handled, the last row first.
std::vector<FileDeletionTarget> file_deletion_targets(const DownloadTable& table,
                                                      const std::vector<int>& rows);

// One command's way with its files: the disposal, and the user's one answer about files that
// have no trash. Use from one thread at a time.
class FileRemoval {
 public:
  // Deleted at once when `disposal` is null. The counts go to `result`.
  FileRemoval(FileDisposal* disposal, CommandResult& result)
      : disposal_(disposal != nullptr ? *disposal : plain_), result_(result) {}

  // After the item's transfer was stopped: its file, the parts fetched ahead of it and its
  // sidecar (unless shared) go. False when the user keeps its file, which had no trash to go
  // to; nothing of the item went then.
  bool remove_item_files(const FileDeletionTarget& target);
  // The user kept the files without a trash: the targets not reached yet stay as they are.
  bool declined() const { return answer_ == Answer::keep; }

 private:
  // False when the file stays because the user declined to delete it for good.
  bool remove(const std::string& path);

  enum class Answer { not_asked, delete_for_good, keep };
  PlainDelete plain_;
  FileDisposal& disposal_;
  CommandResult& result_;
  Answer answer_ = Answer::not_asked;
};

// The table's thread: the item leaves the table when its files went; else it stays, stopped for
// the attempt and left idle as a pause leaves it.
void settle_file_deletion(DownloadTable& table, Tinetfile& item, bool files_gone);

}  // namespace zephyra

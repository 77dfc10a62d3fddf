#include "manager/file_deletion.h"

#include <algorithm>
#include <set>

#include "manager/row_items.h"
#include "platform/files/files.h"
#include "talvik_proc/item_life.h"
#include "talvik_proc/side_files.h"
#include "talvik_proc/sidecar.h"

namespace zephyra {

std::vector<FileDeletionTarget> file_deletion_targets(const DownloadTable& table,
                                                      const std::vector<int>& rows) {
  const auto items = items_of(table, rows);
  std::set<std::string> kept_sidecars;
  for (const auto& other : table.snapshot())
    if (!other->path.empty() && std::find(items.begin(), items.end(), other) == items.end())
      kept_sidecars.insert(sidecar_path(folder_of(other->path), other->id));
  std::vector<FileDeletionTarget> targets;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const Tinetfile& item = **it;
    const bool shared =
        !item.path.empty() && kept_sidecars.count(sidecar_path(folder_of(item.path), item.id)) != 0;
    targets.push_back({*it, shared});
  }
  return targets;
}

bool FileRemoval::remove_item_files(const FileDeletionTarget& target) {
  const Tinetfile& item = *target.item;
  // Without a path there is no file, and its folder would be the root's.
  if (item.path.empty()) return true;
  if (!remove(item.path)) return false;
  // Parts fetched ahead of the file go with it; they were never a file of the user's.
  remove_side_files(item.path);
  if (target.sidecar_shared)
    ++result_.files_kept_shared;
  else
    remove(sidecar_path(folder_of(item.path), item.id));  // its file is gone: the item goes even when this one stays
  return true;
}

bool FileRemoval::remove(const std::string& path) {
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

void settle_file_deletion(DownloadTable& table, Tinetfile& item, bool files_gone) {
  if (files_gone)
    remove_from_table(table, item);
  else
    settle_stop(item);
}

}  // namespace zephyra

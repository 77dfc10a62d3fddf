#include "cli/history_keeper.h"

#include "cli/terminal_text.h"
#include "manager/history_record.h"

namespace zephyra::cli {

std::optional<HistoryEntry> HistoryKeeper::downloaded_before(const std::string& id) const {
  if (auto entry = history::find(id)) return entry;
  const std::lock_guard lock(mutex_);
  if (archive_ && archive_->contains(id)) return HistoryEntry{.id = id};
  return std::nullopt;
}

void HistoryKeeper::record(const std::vector<std::shared_ptr<Tinetfile>>& items, std::FILE* err) {
  const auto entries = take_completions(items, history_now());
  if (entries.empty()) return;
  bool kept = record_completions(entries);
  const std::lock_guard lock(mutex_);
  std::string why;
  for (const HistoryEntry& entry : entries)
    if (archive_ && !archive_->contains(entry.id) && !archive_->append(entry.id, &why)) kept = false;
  if (kept || told_) return;
  told_ = true;
  std::fprintf(err, "zephyra-cli: a finished download could not be recorded%s\n",
               why.empty() ? " in the history (see the log)" : (": " + terminal_text(why)).c_str());
}

std::string HistoryKeeper::skipped_line(const std::string& name, const HistoryEntry& before) const {
  const std::lock_guard lock(mutex_);
  return cli::skipped_line(name, before, archive_);
}

std::string skipped_line(const std::string& name, const HistoryEntry& before,
                         const std::optional<ArchiveFile>& archive) {
  const std::string where = !before.path.empty() ? before.path
                            : archive             ? "listed in " + archive->path()
                                                  : std::string("no path known");
  return "skipped: " + terminal_text(name) + ": already downloaded (" + terminal_text(where) + ")";
}

}  // namespace zephyra::cli

/*
 * Answers whether an id was downloaded before, from the history first and the archive second, and
 * records finished downloads in both. The mutex covers the archive and told_, while the history is
 * asked without it. Recording appends to the archive on the calling thread, then hands the entries
 * on for the history, whose result comes back in a callback.
 */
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

std::vector<std::optional<HistoryEntry>> HistoryKeeper::downloaded_among(
    const std::vector<std::string>& ids) const {
  // One query flags the ids held, and only those are read in full. A flagged id whose entry is not
  // found still falls through to the archive below.
  const std::vector<bool> held = history::contains(ids);
  std::vector<std::optional<HistoryEntry>> found(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (held[i]) found[i] = history::find(ids[i]);
  const std::lock_guard lock(mutex_);  // the archive only: the loop appends to it meanwhile
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (!found[i] && archive_ && archive_->contains(ids[i])) found[i] = HistoryEntry{.id = ids[i]};
  return found;
}

void HistoryKeeper::record(std::vector<HistoryEntry> entries, std::FILE* err) {
  if (entries.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    std::string why;
    // Asking contains first keeps an id already listed from being appended again. A failed append
    // does not end the loop.
    for (const HistoryEntry& entry : entries)
      if (archive_ && !archive_->contains(entry.id) && !archive_->append(entry.id, &why))
        tell_unrecorded(why, err);
  }
  // The entries are moved away here, so the archive loop has to come first. The callback takes the
  // mutex itself and uses this and err, so both must last until the destructor's flush has
  // returned.
  record_completions_later(settings_, std::move(entries), [this, err](bool recorded) {
    if (recorded) return;
    const std::lock_guard lock(mutex_);
    tell_unrecorded({}, err);
  });
}

void HistoryKeeper::tell_unrecorded(const std::string& why, std::FILE* err) {
  if (told_) return;
  told_ = true;
  std::fprintf(err, "zephyra-cli: a finished download could not be recorded%s\n",
               why.empty() ? " in the history (see the log)" : (": " + terminal_text(why)).c_str());
}

std::string HistoryKeeper::skipped_line(const std::string& name, const HistoryEntry& before) const {
  const std::lock_guard lock(mutex_);
  // The cli:: is needed: without it the name would find this member, which takes two arguments.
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

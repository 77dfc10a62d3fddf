// What a run of zephyra-cli knows of earlier downloads and adds to: the history in the settings
// store and, with --archive, the archive file. The resolution thread asks it while the run's loop
// records: one lock holds the archive's state. The history is written on the settings model's
// store thread, so the loop starts the next transfer without waiting for the disk.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/archive_file.h"
#include "manager/settings_model.h"
#include "platform/store/history.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra::cli {

class HistoryKeeper {
 public:
  // `archive`: the file --archive named, read already; none without the option.
  HistoryKeeper(SettingsModel& settings, std::optional<ArchiveFile> archive)
      : settings_(settings), archive_(std::move(archive)) {}
  // Waits for what it handed to the store thread.
  ~HistoryKeeper() { settings_.flush(); }
  HistoryKeeper(const HistoryKeeper&) = delete;
  HistoryKeeper& operator=(const HistoryKeeper&) = delete;

  // The video's entry when it was downloaded before: the history's, else (with an archive) one
  // with the id alone and an empty path.
  std::optional<HistoryEntry> downloaded_before(const std::string& id) const;
  // The same for each of `ids`, with one look at the history for all of them.
  std::vector<std::optional<HistoryEntry>> downloaded_among(const std::vector<std::string>& ids) const;
  // "skipped: NAME: already downloaded (PATH)" for what downloaded_before found.
  std::string skipped_line(const std::string& name, const HistoryEntry& before) const;

  // Records what the session's step found ended complete in the history and the archive; a
  // failure is said once on `err`, and the run goes on.
  void record(std::vector<HistoryEntry> entries, std::FILE* err);

 private:
  void tell_unrecorded(const std::string& why, std::FILE* err);  // under mutex_

  SettingsModel& settings_;
  mutable std::mutex mutex_;
  std::optional<ArchiveFile> archive_;  // guarded by mutex_
  bool told_ = false;                   // guarded by mutex_: a failed record was said
};

// "skipped: NAME: already downloaded (PATH)"; for an id only the archive holds, the archive's
// file stands for the path.
std::string skipped_line(const std::string& name, const HistoryEntry& before,
                         const std::optional<ArchiveFile>& archive);

}  // namespace zephyra::cli

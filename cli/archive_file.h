// The plain download archive the widespread command-line downloaders keep (their
// --download-archive): one line per video, the site's key, a space and the video id, e.g.
// "youtube Abc123_-xyz" ("generic ID" for another site's video). Read at the start of a run;
// each completed download appends its line.
// Lines of other sites or of any other shape are kept as they are: the file is only ever
// appended to, never rewritten.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "cli/archive_ids.h"

namespace zephyra::cli {

// The key those programs write for our video site (their name for its extractor).
inline constexpr std::string_view kArchiveSiteKey = "youtube";
// The key of a video of another site, known by its address: their name for the extractor of
// any page. Only ids made from addresses (address_id.h) are read back under it.
inline constexpr std::string_view kArchiveOtherKey = "generic";

class ArchiveFile {
 public:
  // Reads the ids of our site from `path`, a line at a time. A missing file is an empty archive,
  // created at the first append; nullopt, with the reason in `why`, when it exists but can't be
  // read, is no regular file (a FIFO, a device, a folder), or `stop` was raised meanwhile.
  static std::optional<ArchiveFile> read(const std::string& path, std::string* why,
                                         const std::atomic<bool>* stop = nullptr);

  const std::string& path() const { return path_; }
  bool contains(const std::string& id) const { return ids_.contains(id); }
  // Appends the id's line (after a line break when the file's last line has none) and keeps the
  // id. false, with the reason in `why`, when the line could not be written whole.
  bool append(const std::string& id, std::string* why);

 private:
  explicit ArchiveFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
  ArchiveIds ids_;  // of our site, as read and appended
};

// The id of an archive line of our site; nullopt for any other line.
std::optional<std::string> archive_line_id(std::string_view line);

}  // namespace zephyra::cli

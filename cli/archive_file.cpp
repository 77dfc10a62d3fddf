#include "cli/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/line_reader.h"
#include "resolve/address_id.h"
#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra::cli {
namespace {

// Far more than a site's key and an id: a longer line names no video of ours.
constexpr std::size_t kMostArchiveLineBytes = 4096;

std::string system_reason(int error) { return std::generic_category().message(error); }

// Whether the file's last byte is a line break (true for an empty or missing file).
bool ends_with_line_break(int fd) {
  // The descriptor is in append mode, so moving the offset here doesn't affect where the next
  // write lands. A failed seek gives -1 and counts as empty.
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size <= 0) return true;
  char last = 0;
  return pread(fd, &last, 1, size - 1) == 1 && last == '\n';
}

// Goes on after a short write and retries one interrupted by a signal. On false, part of the text
// may already be in the file, and errno tells the reason.
bool write_whole(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::optional<std::string> archive_line_id(std::string_view line) {
  const std::string_view text = trim(line);
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view key = text.substr(0, space);
  const std::string_view id = trim(text.substr(space + 1));
  if (id.empty() || id.find(' ') != std::string_view::npos) return std::nullopt;
  // Another program's generic ids name files in its own way: only ours are read back.
  const bool ours = iequals(key, kArchiveSiteKey) || (iequals(key, kArchiveOtherKey) && is_address_id(id));
  if (!ours) return std::nullopt;
  return std::string(id);
}

std::optional<ArchiveFile> ArchiveFile::read(const std::string& path, std::string* why,
                                             const std::atomic<bool>* stop) {
  ArchiveFile archive(path);
  int error = 0;
  std::string reason;
  auto file = files::RegularFile::open(path, error, reason);
  if (!file && error == ENOENT) return archive;
  if (file) {
    files::LineReader lines(std::move(file), kMostArchiveLineBytes, stop);
    while (const auto line = lines.next())
      if (!lines.cut())
        if (const auto id = archive_line_id(*line)) archive.ids_.collect(*id);
    if (lines.end() == files::LineReader::End::done) {
      archive.ids_.end_of_read();
      return archive;
    }
    reason = lines.end() == files::LineReader::End::stopped ? "reading stopped" : system_reason(lines.error());
  }
  if (why != nullptr) *why = path + ": can't be read: " + reason;
  return std::nullopt;
}

bool ArchiveFile::append(const std::string& id, std::string* why) {
  // O_NONBLOCK: a FIFO put at the name since the read never holds the open.
  const int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (why != nullptr) *why = path_ + ": " + system_reason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (why != nullptr) *why = path_ + ": " + files::open_failure_reason(files::kNotRegularFile);
    return false;
  }
  // One write of the whole line: another program appending at once never splits it.
  const std::string_view key = is_address_id(id) ? kArchiveOtherKey : kArchiveSiteKey;
  const std::string line = (ends_with_line_break(fd) ? "" : "\n") + std::string(key) + " " + id + "\n";
  const bool written = write_whole(fd, line);
  const int error = errno;
  ::close(fd);
  if (!written) {
    if (why != nullptr) *why = path_ + ": " + system_reason(error);
    return false;
  }
  ids_.insert(id);
  return true;
}

}  // namespace zephyra::cli

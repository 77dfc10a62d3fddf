#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files/regular_file.h"

namespace zephyra::files {

namespace {

int retry_open(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A file the program writes: never reached through a symbolic link, never made a terminal of
// the process, and only a regular file of this user's (with `sole_name`, one no other name
// shares), so a link or a device put in its place is never written through. O_NONBLOCK keeps a
// FIFO there from holding the open; it means nothing for the regular file that stays.
int open_own(const std::string& path, int flags, mode_t mode, bool sole_name = false) {
  if (!is_usable_path(path)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = retry_open(path.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) {
    if (errno == ENXIO) errno = EINVAL;  // a FIFO without a reader, or a device: no file either way
    return -1;
  }
  struct stat st {};
  int refusal = 0;
  if (::fstat(fd, &st) != 0) refusal = errno;
  else if (!S_ISREG(st.st_mode)) refusal = EINVAL;
  else if (st.st_uid != ::geteuid()) refusal = EPERM;
  else if (sole_name && st.st_nlink != 1) refusal = EMLINK;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) refusal = errno;
  if (refusal == 0) return fd;
  ::close(fd);
  errno = refusal;
  return -1;
}

// The error shape of the calls that report errno: false, and errno where the caller asked for it.
bool done(bool ok, int* error) {
  if (error != nullptr) *error = ok ? 0 : errno;
  return ok;
}

bool refused(int* error) {
  errno = EINVAL;
  return done(false, error);
}

bool write_fd(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool is_usable_path(std::string_view path) {
  return !path.empty() && path.find('\0') == std::string_view::npos;
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path) {
  // Truncated only once it is known to be a file of ours: a FIFO or a device is never emptied.
  const int fd = open_own(path, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return nullptr;
  if (::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

std::unique_ptr<OutputFile> OutputFile::create_unique(const std::string& folder, const std::string& prefix,
                                                      std::string& path) {
  std::string name = folder + "/" + prefix + "XXXXXX";
  if (!is_usable_path(name)) return nullptr;
  int fd;
  do {
    fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  path = name;
  return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

std::unique_ptr<OutputFile> OutputFile::open_appending(const std::string& path) {
  const int fd = open_own(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

std::unique_ptr<OutputFile> OutputFile::open_locked(const std::string& path, int& error) {
  // The name may be unlinked and made again while we wait for the lock (a delete, a restart):
  // a lock on the old file would guard nothing, so it must still be the file of that name.
  for (int attempt = 0; attempt < 8; ++attempt) {
    error = 0;
    int fd = open_own(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      error = errno;
      ::close(fd);
      return nullptr;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return std::unique_ptr<OutputFile>(new OutputFile(fd));
    ::close(fd);
  }
  error = EAGAIN;
  return nullptr;
}

std::unique_ptr<OutputFile> OutputFile::open_read_write(const std::string& path) {
  const int fd = open_own(path, O_RDWR | O_CREAT, 0600, true);
  if (fd < 0) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

OutputFile::~OutputFile() { ::close(fd_); }

bool OutputFile::is_at(const std::string& path, int* error) const {
  if (!is_usable_path(path)) return refused(error);
  struct stat own {}, named {};
  if (!done(::fstat(fd_, &own) == 0 && ::lstat(path.c_str(), &named) == 0, error)) return false;
  if (own.st_dev == named.st_dev && own.st_ino == named.st_ino) return true;
  errno = ENOENT;  // another file holds the name now
  return done(false, error);
}

bool OutputFile::read_at(int64_t position, char* out, std::size_t length) const {
  while (length > 0) {
    const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    length -= static_cast<std::size_t>(n);
    position += n;
  }
  return true;
}

int64_t OutputFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool OutputFile::seek(int64_t position) {
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

bool OutputFile::write_all(const char* data, std::size_t length) {
  if (write_fd(fd_, data, length)) return true;
  error_ = errno;
  return false;
}

bool OutputFile::release(int64_t offset, int64_t length) {
  return ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(length)) == 0;
}

bool OutputFile::truncate_to_start() { return ::ftruncate(fd_, 0) == 0 && seek(0); }

bool OutputFile::append_from(const OutputFile& from, int64_t offset, int64_t length) {
  auto in = static_cast<off_t>(offset);
  bool in_kernel = true;
  std::vector<char> buffer;
  while (length > 0) {
    if (in_kernel) {
      const ssize_t n = ::copy_file_range(from.fd_, &in, fd_, nullptr, static_cast<std::size_t>(length), 0);
      if (n > 0) {
        length -= n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Another file system, an old kernel or a file kind it can't copy: the plain way.
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL)) {
        in_kernel = false;
        continue;
      }
      if (n < 0) error_ = errno;
      return false;  // 0: the source ends before `length`
    }
    if (buffer.empty()) buffer.resize(1 << 16);
    const auto want = static_cast<std::size_t>(std::min<int64_t>(length, static_cast<int64_t>(buffer.size())));
    if (!from.read_at(in, buffer.data(), want)) return false;
    if (!write_all(buffer.data(), want)) return false;
    in += static_cast<off_t>(want);
    length -= static_cast<int64_t>(want);
  }
  return true;
}

bool exists(const std::string& path) {
  struct stat st {};
  return is_usable_path(path) && ::stat(path.c_str(), &st) == 0;
}

bool is_writable_folder(const std::string& path) {
  return is_usable_path(path) && is_directory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return is_usable_path(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t size_of(const std::string& path) {
  struct stat st {};
  if (!is_usable_path(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t readable_size_of(const std::string& path) {
  const int64_t size = size_of(path);
  if (size < 0) return -1;
  const int fd = retry_open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  ::close(fd);
  return size;
}

std::optional<int64_t> free_space(const std::string& folder) {
  struct statvfs st {};
  if (!is_usable_path(folder) || ::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

bool remove(const std::string& path) { return is_usable_path(path) && ::unlink(path.c_str()) == 0; }

std::optional<Status> status(const std::string& path, int* error) {
  struct stat st {};
  if (!is_usable_path(path)) {
    refused(error);
    return std::nullopt;
  }
  if (!done(::stat(path.c_str(), &st) == 0, error)) return std::nullopt;
  return Status{static_cast<int64_t>(st.st_size), static_cast<unsigned>(st.st_mode & 07777),
                S_ISDIR(st.st_mode)};
}

bool is_name_taken(const std::string& path) {
  struct stat st {};
  if (!is_usable_path(path)) return true;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool set_mode(const std::string& path, unsigned mode, int* error) {
  if (!is_usable_path(path)) return refused(error);
  return done(::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0, error);
}

bool create_directory(const std::string& path, unsigned mode, int* error) {
  if (!is_usable_path(path)) return refused(error);
  return done(::mkdir(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0, error);
}

bool create_directories(const std::string& path, unsigned mode, int* error) {
  if (!is_usable_path(path)) return refused(error);
  // Each prefix that ends before a slash, then the whole path.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && part.back() != '/' && !is_directory(part) &&
        ::mkdir(part.c_str(), static_cast<mode_t>(mode & 07777)) != 0) {
      const int failure = errno;
      if (failure != EEXIST || !is_directory(part)) {  // another program may have made it meanwhile
        // A file where a folder of the path should be.
        errno = failure == EEXIST && end != std::string::npos ? ENOTDIR : failure;
        return done(false, error);
      }
    }
    if (end == std::string::npos) break;
  }
  return done(true, error);
}

bool link(const std::string& from, const std::string& to, int* error) {
  if (!is_usable_path(from) || !is_usable_path(to)) return refused(error);
  return done(::link(from.c_str(), to.c_str()) == 0, error);
}

bool rename(const std::string& from, const std::string& to, int* error) {
  if (!is_usable_path(from) || !is_usable_path(to)) return refused(error);
  return done(::rename(from.c_str(), to.c_str()) == 0, error);
}

bool rename_no_replace(const std::string& from, const std::string& to, int* error) {
  if (!is_usable_path(from) || !is_usable_path(to)) return refused(error);
  return done(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0, error);
}

std::string resolved(const std::string& path) {
  if (!is_usable_path(path)) return path;
  std::error_code error;
  const std::filesystem::path found = std::filesystem::weakly_canonical(path, error);
  return error || found.empty() ? path : found.string();
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (!is_usable_path(folder)) return names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

std::optional<std::string> read_all(const std::string& path, int64_t max_size) {
  int error = 0;
  std::string why;
  const auto file = RegularFile::open(path, error, why);
  if (!file) return std::nullopt;
  std::string content;
  // Read to the end rather than to the size the open saw: a file that grows meanwhile is whole.
  for (;;) {
    const auto have = static_cast<int64_t>(content.size());
    const std::size_t step =
        static_cast<std::size_t>(std::clamp<int64_t>(file->size() - have, 64 * 1024, 1 << 20));
    content.resize(content.size() + step);
    const int64_t n = file->read(content.data() + have, step, error);
    if (n < 0) return std::nullopt;
    content.resize(static_cast<std::size_t>(have + n));
    if (have + n > max_size) return std::nullopt;
    if (n == 0) return content;
  }
}

bool write_atomically(const std::string& path, const std::string& content) {
  if (!is_usable_path(path)) return false;
  std::vector<char> temp(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) temp.push_back(c);
  temp.push_back('\0');
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write_fd(fd, content.data(), content.size()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.data(), path.c_str()) == 0) return true;
  ::unlink(temp.data());
  return false;
}

}  // namespace zephyra::files

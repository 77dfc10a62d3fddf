/*
 * Opens a path, checks that it led to a regular file, and reads that file from start to end. The
 * object owns the descriptor from a successful open until its destructor closes it. A failed open
 * leaves no descriptor behind.
 */
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/files.h"

namespace zephyra::files {

std::string open_failure_reason(int error) {
  return error == kNotRegularFile ? "not a regular file" : std::generic_category().message(error);
}

std::unique_ptr<RegularFile> RegularFile::open(const std::string& path, int& error, std::string& why) {
  if (!is_usable_path(path)) {
    error = EINVAL;
    why = "not a usable file name";
    return nullptr;
  }
  int fd;
  // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    why = open_failure_reason(error);
    return nullptr;
  }
  struct stat st {};
  // Asks the descriptor, not the path, so the answer is about the very file that will be read.
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    // A directory can be opened read-only but isn't regular, so it gives kNotRegularFile; errno is
    // saved before close can change it.
    error = stated ? kNotRegularFile : errno;
    why = open_failure_reason(error);
    ::close(fd);
    return nullptr;
  }
  error = 0;
  why.clear();
  // The constructor is private, so std::make_unique can't call it.
  return std::unique_ptr<RegularFile>(new RegularFile(fd, static_cast<int64_t>(st.st_size)));
}

RegularFile::~RegularFile() { ::close(fd_); }

int64_t RegularFile::read(char* out, std::size_t length, int& error) {
  ssize_t n;
  do {
    n = ::read(fd_, out, length);
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? errno : 0;
  return static_cast<int64_t>(n);
}

int64_t RegularFile::size() const { return size_; }

}  // namespace zephyra::files

#include "platform/local/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/log/log.h"
#include "platform/store/store_runtime_file.h"

namespace zephyra {
namespace {

std::string system_message(int error) {
  if (error == ELOOP) return "a symbolic link stands where the lock file should be";
  return std::error_code(error, std::generic_category()).message();
}

int open_lock_file(const std::filesystem::path& path) {
  // Close-on-exec: a file opener started by the program must not carry the lock on after it.
  // Never through a link: whoever could place one would choose the file this program locks.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
  // A lock file made before the folder (or the file system) became read-only: flock holds on a
  // descriptor open for reading as well, and downloads go on where the queue can't be stored.
  const int refused = errno;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) errno = refused;  // "Permission denied" says more than "No such file"
  return fd;
}

}  // namespace

std::optional<std::filesystem::path> InstanceLock::file() {
  return store_runtime_file("lock");
}

InstanceLock InstanceLock::take() {
  const auto path = file();
  if (!path) return failed("no home folder to keep the settings in");
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);  // the store's folder, when beside it
  if (error) return failed(path->parent_path().string() + ": " + error.message());
  const int fd = open_lock_file(*path);
  if (fd < 0) return failed(path->string() + ": " + system_message(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return failed(path->string() + ": not a plain file");
  }
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return InstanceLock(Outcome::kTaken, fd, {});
  const int refused = errno;
  ::close(fd);
  if (refused == EWOULDBLOCK) return InstanceLock(Outcome::kHeld, -1, {});
  return failed(path->string() + ": " + system_message(refused));
}

InstanceLock InstanceLock::failed(std::string reason) {
  log::error("instance lock", reason);
  return InstanceLock(Outcome::kFailed, -1, std::move(reason));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : outcome_(other.outcome_), fd_(std::exchange(other.fd_, -1)), reason_(std::move(other.reason_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    outcome_ = other.outcome_;
    fd_ = std::exchange(other.fd_, -1);
    reason_ = std::move(other.reason_);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace zephyra

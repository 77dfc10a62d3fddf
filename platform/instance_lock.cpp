#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/store_runtime_file.h"

namespace zephyra {

std::optional<std::filesystem::path> InstanceLock::file() {
  return store_runtime_file("lock");
}

InstanceLock InstanceLock::take() {
  const auto path = file();
  if (!path) return InstanceLock(Outcome::kUnknown, -1);
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);  // the store's folder, when beside it
  // Close-on-exec: a file opener started by the program must not carry the lock on after it.
  int fd = -1;
  do {
    fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return InstanceLock(Outcome::kUnknown, -1);
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return InstanceLock(Outcome::kTaken, fd);
  const Outcome outcome = errno == EWOULDBLOCK ? Outcome::kHeld : Outcome::kUnknown;
  ::close(fd);
  return InstanceLock(outcome, -1);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : outcome_(other.outcome_), fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    outcome_ = other.outcome_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace zephyra

#include "platform/instance_lock.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/registry.h"
#include "platform/runtime_folder.h"
#include "text/hex.h"

namespace zephyra {
namespace {

// Hex of the first half of the SHA-256 of the store's path, spelled the one way every program
// sees it: "a/../b", a symbolic link and a missing database all name the same store.
std::string store_key(const std::filesystem::path& database) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(database, error);
  if (error) canonical = database.lexically_normal();
  const std::string& text = canonical.native();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  // Half the digest keeps the name short and still tells stores apart.
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), length / 2));
}

}  // namespace

std::optional<std::filesystem::path> InstanceLock::file() {
  const auto database = registry_file();
  if (!database) return std::nullopt;
  if (const auto runtime = user_runtime_folder()) {
    const std::string key = store_key(*database);
    if (!key.empty()) return *runtime / ("zephyra-" + key + ".lock");
  }
  return database->parent_path() / "zephyra.lock";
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

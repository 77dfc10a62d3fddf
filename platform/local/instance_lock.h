// One running program per settings store: a lock file held with flock for as long as the program
// runs. It lives in the user's runtime folder, named after the store's canonical path, so two
// programs on one store meet even when the store's folder can't be written; without a usable
// runtime folder it lies beside the registry database. The kernel drops the lock with the
// process, so a killed program never blocks the next start; programs pointed at another
// XDG_CONFIG_HOME never meet. A lock that can't be taken for any other reason than another holder
// (a symbolic link or a folder in its place, a folder where it can't be made) keeps the program
// from starting: running without it, two programs could run on one store.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zephyra {

class InstanceLock {
 public:
  enum class Outcome {
    kTaken,    // this program is the only one on the store
    kHeld,     // another program holds the store
    kFailed,   // the lock file can't be made or locked (reason() says why): nothing was taken
  };

  // Tries once, never waits. The lock is held while the returned object lives.
  static InstanceLock take();
  // The lock file for the current environment: zephyra-<key>.lock in the user's runtime folder
  // (see runtime_folder.h), the key a hash of the registry database's canonical path; else
  // zephyra.lock beside the database. nullopt when no home folder can be found.
  static std::optional<std::filesystem::path> file();

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  Outcome outcome() const { return outcome_; }
  // Why a kFailed take failed: the lock file and what the system said; empty otherwise.
  const std::string& reason() const { return reason_; }

 private:
  InstanceLock(Outcome outcome, int fd, std::string reason)
      : outcome_(outcome), fd_(fd), reason_(std::move(reason)) {}
  // Logged as it is made.
  static InstanceLock failed(std::string reason);

  Outcome outcome_;
  int fd_;  // open while the lock is held, else -1
  std::string reason_;
};

// What a second program tells its user before it ends.
inline constexpr const char* kAlreadyRunningMessage = "Zephyra is already running";
// What a program that can't take the lock tells before it ends, followed by the reason.
inline constexpr const char* kLockFailedMessage = "Zephyra can't lock its settings store";

}  // namespace zephyra

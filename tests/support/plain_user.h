// Checks that need a process of their own: folder modes bind everyone but root, so a test of a
// read-only or unsearchable folder runs as a plain user; a full disk is a small file system
// mounted where only the check sees it.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace zephyra::testing {

// Runs `prepare`, then `check`, in a child; returns what went wrong, empty when nothing did
// (each returns what went wrong, empty when nothing did). The caller stops its own threads
// first: one that holds a lock (the allocator's) at the fork would hold it in the child for ever.
// `check` starts whatever threads (a site) it needs itself, as a child has none of its parent's.
inline std::string in_child(const std::function<std::string()>& prepare, const std::function<std::string()>& check) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string result = prepare();
    if (result.empty()) result = check();
    if (result.empty()) result = "ok";
    const bool sent = ::write(pipe_ends[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended badly: " + result;
  return result == "ok" ? std::string() : result;
}

// Runs `check` as a user that folder modes bind: in this process when it is no root, else in a
// child of uid and gid 65534 to which `folder` (and all in it) is given first; see in_child.
inline std::string as_plain_user(const std::string& folder, const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  constexpr uid_t kNobody = 65534;
  std::error_code error;
  if (::chown(folder.c_str(), kNobody, kNobody) != 0) return "could not give the folder away";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "could not give a file away";
  return in_child([] { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? "" : "could not give root up"; },
                  check);
}

// What on_small_disk's result starts with when this machine can't give a child a disk of its
// own: the test is skipped, not failed.
inline constexpr const char* kNoSmallDisk = "no small disk here: ";

// Runs `check` in a child that sees a file system of `bytes` (a tmpfs, in a mount namespace of
// its own) at `folder`, an empty folder; see in_child.
inline std::string on_small_disk(const std::string& folder, int64_t bytes, const std::function<std::string()>& check) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  return in_child(
      [&]() -> std::string {
        const auto write_map = [](const char* file, const std::string& text) {
          std::ofstream out(file);
          out << text;
          return static_cast<bool>(out.flush());
        };
        // Root mounts in a mount namespace of its own; a plain user needs a user namespace too
        // (the same ids inside), which a process with a thread (a sanitizer's) can't make.
        if (uid == 0) {
          if (::unshare(CLONE_NEWNS) != 0) return kNoSmallDisk + std::string("unshare ") + std::to_string(errno);
        } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
          return kNoSmallDisk + std::string("unshare ") + std::to_string(errno);
        } else if (!write_map("/proc/self/setgroups", "deny") ||
                   !write_map("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                   !write_map("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
          return "id maps";
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
          return kNoSmallDisk + std::string("mount ") + std::to_string(errno);
        return "";
      },
      check);
}

}  // namespace zephyra::testing

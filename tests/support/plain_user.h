// Folder modes bind everyone but root: a test of what a read-only or unsearchable folder does
// runs its check as a plain user, in a child that has given root up when the tests run as root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zephyra::testing {

// Runs `check` as a user that folder modes bind: in this process when it is no root, else in a
// child of uid and gid 65534 to which `folder` (and all in it) is given first. `check` returns
// what went wrong, empty when nothing did; it must start whatever threads (a site) it needs
// itself, as a child has none of its parent's. The caller stops its own threads first: one that
// holds a lock (the allocator's) at the fork would hold it in the child for ever.
inline std::string as_plain_user(const std::string& folder, const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  constexpr uid_t kNobody = 65534;
  std::error_code error;
  if (::chown(folder.c_str(), kNobody, kNobody) != 0) return "could not give the folder away";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "could not give a file away";
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string result = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? check() : "could not give root up";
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

}  // namespace zephyra::testing

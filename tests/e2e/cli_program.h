// zephyra-cli run by a test against a local site, with its own settings folder; standard
// output and standard error are kept in files of that folder.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::testing {

struct CliResult {
  int exit_code = -1;  // 128 + the signal when one ended it
  std::string out;
  std::string err;
};

// Who runs the program as a person would, where the test runs as root: root writes through any
// folder's mode, so a read-only store is tried as nobody (65534), who gets the test's folders.
inline constexpr uid_t kOtherUser = 65534;
inline bool runs_as_root() { return ::geteuid() == 0; }

// Gives `path` and everything under it to the user the runs are made as (nothing to do unless
// root runs the test).
inline void give_to_the_user(const std::filesystem::path& path) {
  if (!runs_as_root()) return;
  std::error_code ignored;
  ::lchown(path.c_str(), kOtherUser, kOtherUser);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
    ::lchown(entry.path().c_str(), kOtherUser, kOtherUser);
}

struct CliSetting {
  std::vector<std::string> env;  // "NAME=value", each added to the program's environment
  bool as_the_user = false;      // as kOtherUser when root runs the test (see give_to_the_user)
};

inline CliResult run_cli(const TempDir& home, int port, std::vector<std::string> args,
                         const CliSetting& setting = {}) {
  args.insert(args.begin(), ZEPHYRA_CLI);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(port),
                                  "XDG_CONFIG_HOME=" + home.file("config"), "HOME=" + home.path(),
                                  "PATH=/usr/bin:/bin"};
  env.insert(env.end(), setting.env.begin(), setting.env.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = home.file("stdout.txt"), err = home.file("stderr.txt");
  CliResult result;
  pid_t pid = -1;
  if (setting.as_the_user && runs_as_root()) {
    // Only calls safe after a fork in a process with threads, up to the exec.
    pid = ::fork();
    if (pid == 0) {
      const int to_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int to_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (to_out < 0 || to_err < 0 || ::dup2(to_out, 1) < 0 || ::dup2(to_err, 2) < 0 ||
          ::fchown(to_out, kOtherUser, kOtherUser) != 0 || ::fchown(to_err, kOtherUser, kOtherUser) != 0 ||
          ::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
        ::_exit(126);
      ::execve(ZEPHYRA_CLI, argv.data(), envp.data());
      ::_exit(127);
    }
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, ZEPHYRA_CLI, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

}  // namespace zephyra::testing

// Starts a program of ours as its own process, with a chosen environment and its standard output
// in a file, as a user's shell would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/wait.h"

namespace zephyra::testing {

// Returns the child's pid, -1 when it could not be started. `out_flags` says how the output file
// is opened (O_TRUNC to start it afresh, O_APPEND to keep what earlier runs wrote); standard
// error goes to `err_file` afresh when one is named.
inline pid_t spawn_program(const std::string& program, std::vector<std::string> args,
                           std::vector<std::string> env, const std::string& out_file,
                           int out_flags, const std::string& err_file = {}) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | out_flags,
                                   0644);
  if (!err_file.empty())
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code (128 + the signal when one ended it) once the process has ended, waiting at most
// `limit`; -1 when it is still running then (it is killed, so no test leaves it behind).
inline int exit_code_within(pid_t pid, std::chrono::seconds limit) {
  int status = 0;
  const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zephyra::testing

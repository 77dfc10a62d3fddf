// Starts a program of ours as its own process, with a chosen environment and its standard output
// in a file, as a user's shell would.
#pragma once

#include <fcntl.h>
#include <spawn.h>

#include <string>
#include <vector>

namespace zephyra::testing {

// Returns the child's pid, -1 when it could not be started. `out_flags` says how the output file
// is opened (O_TRUNC to start it afresh, O_APPEND to keep what earlier runs wrote).
inline pid_t spawn_program(const std::string& program, std::vector<std::string> args,
                           std::vector<std::string> env, const std::string& out_file,
                           int out_flags) {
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
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace zephyra::testing

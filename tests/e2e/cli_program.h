// zephyra-cli run by a test against a local site, with its own settings folder; standard
// output and standard error are kept in files of that folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

inline CliResult run_cli(const TempDir& home, int port, std::vector<std::string> args) {
  args.insert(args.begin(), ZEPHYRA_CLI);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(port),
                                  "XDG_CONFIG_HOME=" + home.file("config"), "HOME=" + home.path(),
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = home.file("stdout.txt"), err = home.file("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  CliResult result;
  pid_t pid = -1;
  if (posix_spawn(&pid, ZEPHYRA_CLI, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

}  // namespace zephyra::testing

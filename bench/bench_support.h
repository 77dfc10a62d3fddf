// What the benchmarks share: their options, the process's resident size, the median of a
// series, a failure that ends the forked site child first, so no child outlives a benchmark that
// gave up, a private folder for the store, and a program run with its output read line by line.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zephyra::bench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The number after option `name`, `fallback` without one.
inline int int_option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

// "1,5,20" as numbers.
inline std::vector<int> numbers(const std::string& list) {
  std::vector<int> out;
  std::stringstream in(list);
  for (std::string n; std::getline(in, n, ',');) out.push_back(std::atoi(n.c_str()));
  return out;
}

// A field of a process's /proc status in KiB ("VmRSS", "VmHWM"), -1 when absent; this
// process's without a pid.
inline long status_kib(const std::string& field, pid_t pid = 0) {
  std::ifstream in(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// The site child of the running benchmark; 0 while none runs.
inline pid_t site_pid = 0;

// Says "PROGRAM: WHAT", ends the site child and exits 1.
[[noreturn]] inline void fail_run(const char* program, const char* what) {
  std::fprintf(stderr, "%s: %s\n", program, what);
  if (site_pid > 0) {
    kill(site_pid, SIGTERM);
    waitpid(site_pid, nullptr, 0);
  }
  std::exit(1);
}

// A new folder under the system's temporary one, holding the settings store (XDG_CONFIG_HOME)
// so a benchmark never touches the user's; loopback goes direct, past any proxy.
inline std::string private_folder(const char* program, const char* prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) fail_run(program, "no temp folder");
  std::filesystem::create_directories(pattern + "/config");
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("no_proxy", "127.0.0.1", 1);
  setenv("NO_PROXY", "127.0.0.1", 1);
  return pattern;
}

// Runs a program with its standard output on a pipe, calling `line` with each line and the
// seconds since the start; the exit code, -1 when it could not run. `peak_kib`, when given,
// receives the program's peak resident size as its VmHWM showed it, read every few milliseconds
// while it runs, so a program that prints nothing is measured too (ru_maxrss is no use: a
// spawn's exec folds this process's own peak into it).
// `usage`, when given, receives the program's own resource use (its CPU times) from wait4.
inline int run_reading_lines(std::vector<std::string> args, const std::vector<std::string>& env,
                             const std::function<void(const std::string&, double)>& line,
                             long* peak_kib = nullptr, rusage* usage = nullptr) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> all_env = env;
  for (char** e = environ; *e; ++e) all_env.emplace_back(*e);
  for (auto& e : all_env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -1;
  }
  FILE* in = fdopen(out[0], "r");
  std::string text;
  std::atomic<long> peak{0};
  std::atomic<bool> ended{false};
  std::thread watch;
  if (peak_kib)
    watch = std::thread([&] {
      while (!ended.load()) {
        peak = std::max(peak.load(), status_kib("VmHWM", pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c != '\n') {
      text += static_cast<char>(c);
      continue;
    }
    line(text, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    text.clear();
  }
  std::fclose(in);
  // Reaped only once the watch has ended, so the pid it reads is never another program's.
  siginfo_t exited{};
  waitid(P_PID, static_cast<id_t>(pid), &exited, WEXITED | WNOWAIT);
  ended = true;
  if (watch.joinable()) watch.join();
  if (peak_kib) *peak_kib = peak.load();
  int status = 0;
  rusage own{};
  wait4(pid, &status, 0, &own);
  if (usage) *usage = own;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zephyra::bench

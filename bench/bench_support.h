// What the benchmarks share: the median of a series, a failure that ends the forked site child
// first, so no child outlives a benchmark that gave up, and a private folder for the store.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zephyra::bench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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

}  // namespace zephyra::bench

// What the benchmarks share: the median of a series, and a failure that ends the forked site
// child first, so no child outlives a benchmark that gave up.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

}  // namespace zephyra::bench

// What the benchmarks against nginx share: files written and compared, a free port on loopback,
// and nginx itself started with a configuration of the benchmark's own (never as a service).
#pragma once

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "demo_site/demo_site.h"

extern char** environ;

namespace zephyra::bench {

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::exists(a, error) || !fs::exists(b, error) || fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  return true;
}

inline int free_port() {
  demo::DemoSite probe;
  if (!probe.start()) return 0;
  const int port = probe.port();
  probe.stop();
  return port;
}

// nginx serving `http` (the http block's directives and servers) from `dir`, its logs and
// temporary files under it; its pid, the benchmark's site child. Ends the benchmark when it can't
// start.
inline pid_t start_nginx(const char* program, const std::string& dir, const std::string& http) {
  std::filesystem::create_directories(dir + "/logs");
  std::filesystem::create_directories(dir + "/tmp");
  write_text(dir + "/nginx.conf",
             "worker_processes 1;\ndaemon off;\npid " + dir + "/nginx.pid;\nerror_log " + dir + "/logs/error.log;\n"
             "events { worker_connections 1024; }\n"
             "http { sendfile on; tcp_nopush on; keepalive_timeout 5;\n"
             "  client_body_temp_path " + dir + "/tmp; proxy_temp_path " + dir + "/tmp;\n"
             "  fastcgi_temp_path " + dir + "/tmp; uwsgi_temp_path " + dir + "/tmp; scgi_temp_path " + dir + "/tmp;\n" +
             http + "}\n");
  std::vector<std::string> args = {"nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/logs/error.log"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t nginx = -1;
  if (posix_spawnp(&nginx, "nginx", nullptr, nullptr, argv.data(), environ) != 0)
    fail_run(program, "nginx did not start");
  site_pid = nginx;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return nginx;
}

}  // namespace zephyra::bench

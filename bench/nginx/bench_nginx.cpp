// zephyra-cli against nginx on loopback, beside aria2c -x8 -s8 and curl fetching the same file:
// 200 MiB behind `limit_rate 4m` (per connection), behind `limit_rate_after 10m; limit_rate 1m`,
// and 1 GiB without a limit. Medians of every program's runs, side by side, and how many
// connections zephyra-cli opened (nginx's access log); "zephyra-cli again" runs on the store the run before it left,
// so it starts with what the server needed. The benchmark starts its own nginx with a
// configuration of its own (scripts/install-bench-deps installs it, never as a service).
//
//   bench_nginx [--runs 5] [--throttled-mib 200] [--whole-mib 1024] [--dir /dev/shm/zephyra-bench-nginx]
//               [--cases 4m,after,whole] [--curl-throttled 0|1]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "demo_site/demo_site.h"
#include "demo_site/video_pages.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "bench_nginx";

struct Case {
  std::string key;
  std::string title;
  std::string limits;  // nginx directives of the stream's location
  bool whole;          // the large unthrottled file
  int port = 0;
};

// Runs a program to its end, its output read and dropped; the exit code, -1 when it could not
// start.
int run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  return zephyra::bench::run_reading_lines(std::move(args), env, [](const std::string&, double) {});
}

double timed(const std::function<int()>& program, int& code) {
  const auto start = Clock::now();
  code = program();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The stream's bytes, written once.
void write_stream(const std::string& path, uint32_t seed, int64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (int64_t at = 0; at < size; at += static_cast<int64_t>(block.size())) {
    const auto n = static_cast<std::size_t>(std::min<int64_t>(size - at, static_cast<int64_t>(block.size())));
    zephyra::demo::fill_stream_bytes(seed, at, block.data(), n);
    out.write(block.data(), static_cast<std::streamsize>(n));
  }
}

bool same_file(const std::string& a, const std::string& b) {
  if (!fs::exists(a) || !fs::exists(b) || fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  return true;
}

int free_port() {
  zephyra::demo::DemoSite probe;
  if (!probe.start()) return 0;
  const int port = probe.port();
  probe.stop();
  return port;
}

// Requests nginx logged for the stream since `from` lines: one line per connection's request.
int log_lines(const std::string& log) {
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.find("/videoplayback/") != std::string::npos;
  return lines;
}

struct Series {
  std::vector<double> seconds;
  bool exact = true;
  int code = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int64_t throttled_mib = 200, whole_mib = 1024;
  std::string dir = "/dev/shm/zephyra-bench-nginx";
  std::string cases_arg = "4m,after,whole";
  bool curl_throttled = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--runs") runs = std::atoi(argv[i + 1]);
    else if (arg == "--throttled-mib") throttled_mib = std::atoll(argv[i + 1]);
    else if (arg == "--whole-mib") whole_mib = std::atoll(argv[i + 1]);
    else if (arg == "--dir") dir = argv[i + 1];
    else if (arg == "--cases") cases_arg = argv[i + 1];
    else if (arg == "--curl-throttled") curl_throttled = std::atoi(argv[i + 1]) != 0;
  }
  if (run({"nginx", "-v"}) != 0) zephyra::bench::fail_run(kProgram, "no nginx: run scripts/install-bench-deps");
  fs::remove_all(dir);
  fs::create_directories(dir + "/logs");
  fs::create_directories(dir + "/config");
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("no_proxy", "127.0.0.1", 1);

  std::vector<Case> cases;
  if (cases_arg.find("4m") != std::string::npos) cases.push_back({"4m", "limit_rate 4m", "limit_rate 4m;", false});
  if (cases_arg.find("after") != std::string::npos)
    cases.push_back({"after", "limit_rate_after 10m; limit_rate 1m", "limit_rate_after 10m; limit_rate 1m;", false});
  if (cases_arg.find("whole") != std::string::npos) cases.push_back({"whole", "no limit", "", true});

  const uint32_t seed = 9;
  const zephyra::demo::DemoVideo throttled{"nGinx-Bench", "Nginx Bench", {{"large", "video/mp4", throttled_mib << 20, seed}}};
  const zephyra::demo::DemoVideo whole{"nGinx-Whole", "Nginx Whole", {{"large", "video/mp4", whole_mib << 20, seed}}};
  std::string servers;
  for (Case& c : cases) {
    c.port = free_port();
    const auto& video = c.whole ? whole : throttled;
    const std::string root = dir + "/www-" + c.key;
    fs::create_directories(root + "/videoplayback/" + video.id);
    const std::string data = dir + "/" + (c.whole ? "whole.bin" : "throttled.bin");
    if (!fs::exists(data)) write_stream(data, seed, video.streams[0].size);
    fs::create_symlink(data, root + "/videoplayback/" + video.id + "/0");
    write_text(root + "/watch.html", zephyra::demo::watch_page(video, "http://127.0.0.1:" + std::to_string(c.port)));
    servers += "server { listen 127.0.0.1:" + std::to_string(c.port) + "; root " + root + ";\n"
               "  access_log " + dir + "/logs/" + c.key + ".log;\n"
               "  location = /watch { default_type \"text/html; charset=utf-8\"; alias " + root + "/watch.html; }\n"
               "  location /videoplayback/ { default_type video/mp4; " + c.limits + " }\n}\n";
  }
  write_text(dir + "/nginx.conf",
             "worker_processes 1;\ndaemon off;\npid " + dir + "/nginx.pid;\nerror_log " + dir + "/logs/error.log;\n"
             "events { worker_connections 1024; }\n"
             "http { sendfile on; tcp_nopush on; keepalive_timeout 5;\n"
             "  client_body_temp_path " + dir + "/tmp; proxy_temp_path " + dir + "/tmp;\n"
             "  fastcgi_temp_path " + dir + "/tmp; uwsgi_temp_path " + dir + "/tmp; scgi_temp_path " + dir + "/tmp;\n" +
             servers + "}\n");
  fs::create_directories(dir + "/tmp");
  pid_t nginx = -1;
  {
    std::vector<std::string> args = {"nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/logs/error.log"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&nginx, "nginx", nullptr, nullptr, argv.data(), environ) != 0)
      zephyra::bench::fail_run(kProgram, "nginx did not start");
    zephyra::bench::site_pid = nginx;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  std::printf("%-38s %-22s %9s %9s %s\n", "case", "program", "median s", "ratio", "runs (s)");
  for (const Case& c : cases) {
    const auto& video = c.whole ? whole : throttled;
    const std::string base = "http://127.0.0.1:" + std::to_string(c.port);
    const std::string url = base + zephyra::demo::stream_path(video, 0);
    const std::string data = dir + "/" + (c.whole ? "whole.bin" : "throttled.bin");
    const std::string out = dir + "/out";
    std::map<std::string, Series> series;
    std::vector<int> zephyra_connections;
    // "again": the same program started again on the store the first run left, which holds what
    // the server needed.
    const std::string again = "zephyra-cli again";
    std::vector<std::string> order = {"zephyra-cli", again, "aria2c -x8 -s8", "curl"};
    if (!c.whole && !curl_throttled) order.pop_back();
    if (c.key == "after") order = {"zephyra-cli", again, "aria2c -x8 -s8"};
    for (int r = 0; r < runs; ++r) {
      for (const std::string& who : order) {
        fs::remove_all(out);
        fs::create_directories(out);
        if (who != again) {
          fs::remove_all(dir + "/config");
          fs::create_directories(dir + "/config");
        }
        const int before = log_lines(dir + "/logs/" + c.key + ".log");
        int code = 0;
        std::string file = out + "/file.bin";
        double seconds = 0;
        if (who == "zephyra-cli" || who == again) {
          seconds = timed([&] {
            // --force: the history holds the video once the run before took it.
            return run({ZEPHYRA_CLI, "--quiet", "--retries", "0", "--force", "--dir", out, base + "/watch?v=" + video.id},
                       {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(c.port)});
          }, code);
          for (const auto& e : fs::directory_iterator(out))
            if (e.path().extension() != ".info") file = e.path().string();
          // The size probe is one request; every other is a connection of the transfer.
          if (who != again) zephyra_connections.push_back(log_lines(dir + "/logs/" + c.key + ".log") - before - 1);
        } else if (who == "curl") {
          seconds = timed([&] { return run({"curl", "-s", "-o", file, url}); }, code);
        } else {
          seconds = timed([&] {
            return run({"aria2c", "-q", "-x8", "-s8", "--allow-overwrite=true", "--auto-file-renaming=false", "-d", out,
                        "-o", "file.bin", url});
          }, code);
        }
        Series& s = series[who];
        s.seconds.push_back(seconds);
        s.code = s.code != 0 ? s.code : code;
        s.exact = s.exact && code == 0 && same_file(file, data);
        std::fflush(stdout);
      }
    }
    fs::remove_all(out);
    const double zephyra_median = zephyra::bench::median(series["zephyra-cli"].seconds);
    for (const std::string& who : order) {
      const Series& s = series[who];
      const double m = zephyra::bench::median(s.seconds);
      std::ostringstream all;
      for (double v : s.seconds) all << (all.tellp() > 0 ? " " : "") << std::fixed << std::setprecision(2) << v;
      std::printf("%-38s %-22s %9.2f %8.2fx %s%s\n", (c.title + " " + std::to_string(video.streams[0].size >> 20) + " MiB").c_str(),
                  who.c_str(), m, zephyra_median / m, all.str().c_str(), s.exact ? "" : "  NOT EXACT");
    }
    std::ostringstream used;
    for (int n : zephyra_connections) used << (used.tellp() > 0 ? " " : "") << n;
    std::printf("%-38s zephyra-cli stream requests per run: %s\n", "", used.str().c_str());
    std::fflush(stdout);
  }
  kill(nginx, SIGTERM);
  waitpid(nginx, nullptr, 0);
  fs::remove_all(dir);
  return 0;
}

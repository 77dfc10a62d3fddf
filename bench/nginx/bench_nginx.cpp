// zephyra-cli against nginx on loopback, beside its peers fetching the same bytes in the same
// run, round by round (each round runs every program of a case once, in turn), medians of the
// rounds side by side with each goal:
//   limit_rate 4m (per connection), 16, 64 and 200 MiB: aria2c -x8 -s8 -k1M;
//   limit_rate_after 10m; limit_rate 1m, 200 MiB: aria2c -x8 -s8 -k1M;
//   1 GiB without a limit: curl (time and CPU) and cp of the same file between two folders;
//   200 x 200 KiB from a listing, watch pages and streams all from nginx, zephyra-cli --max 8
//   against aria2c -j8 -i over the same stream addresses.
// "zephyra-cli again" runs on the store the run before it left, so it starts with what the server
// needed. Served files and destinations are on a memory file system, so no disk decides. The
// benchmark starts its own nginx with a configuration of its own (scripts/install-bench-deps
// installs it, never as a service). --hold CASE serves that case and waits, for a profiler.
//
//   bench_nginx [--runs 5] [--cases 4m,after,whole,small] [--sizes 16,64,200] [--after-mib 200]
//               [--whole-mib 1024] [--videos 200] [--kib 200] [--dir /dev/shm/zephyra-bench-nginx]
//               [--hold whole]
#include <signal.h>
#include <sys/resource.h>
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
#include "nginx_bench.h"
#include "demo_site/demo_site.h"
#include "demo_site/video_pages.h"

namespace {

namespace fs = std::filesystem;
using zephyra::bench::free_port;
using zephyra::bench::same_file;
using zephyra::bench::write_text;
using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "bench_nginx";
const std::string kZephyra = "zephyra-cli";
const std::string kAgain = "zephyra-cli again";
const std::string kAria = "aria2c -x8 -s8 -k1M";
const std::string kAriaList = "aria2c -j8 -i";
const std::string kCurl = "curl";
const std::string kCp = "cp";

// zephyra-cli's median over a peer's at most `most` (of seconds, or of CPU seconds).
struct Goal {
  std::string peer;
  double most;
  bool cpu = false;
};

struct Case {
  std::string key;
  std::string title;
  std::string limits;  // nginx directives of the streams' location
  std::vector<zephyra::demo::DemoVideo> videos;  // one, or the listing's
  std::vector<std::string> order;                // the programs of a round, in turn
  std::vector<Goal> goals;
  int port = 0;
  std::string root;
  bool listing() const { return videos.size() > 1; }
};

struct Sample {
  double seconds = 0;
  double cpu = 0;  // user + system of the program itself
  bool exact = false;
};

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a program to its end, its output read and dropped; its time, CPU and whether it exited 0.
Sample run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  rusage usage{};
  const auto start = Clock::now();
  const int code = zephyra::bench::run_reading_lines(std::move(args), env, [](const std::string&, double) {},
                                                     nullptr, &usage);
  return {std::chrono::duration<double>(Clock::now() - start).count(), cpu_seconds(usage), code == 0};
}

// The stream's bytes, written once.
void write_stream(const std::string& path, uint32_t seed, int64_t size) {
  if (fs::exists(path) && static_cast<int64_t>(fs::file_size(path)) == size) return;
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (int64_t at = 0; at < size; at += static_cast<int64_t>(block.size())) {
    const auto n = static_cast<std::size_t>(std::min<int64_t>(size - at, static_cast<int64_t>(block.size())));
    zephyra::demo::fill_stream_bytes(seed, at, block.data(), n);
    out.write(block.data(), static_cast<std::streamsize>(n));
  }
}

// Requests nginx logged for the streams: one line per connection's request.
int log_lines(const std::string& log) {
  // Counts over the whole log, so callers subtract an earlier count. Requests for the watch page
  // do not match, and a log that cannot be opened gives 0.
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.find("/videoplayback/") != std::string::npos;
  return lines;
}

std::string data_path(const Case& c, const zephyra::demo::DemoVideo& video) {
  return c.root + zephyra::demo::stream_path(video, 0);
}

// The case's files under its root: streams, watch pages, the listing; its nginx server block.
std::string serve(Case& c, const std::string& dir) {
  c.port = free_port();
  c.root = dir + "/www-" + c.key;
  const std::string base = "http://127.0.0.1:" + std::to_string(c.port);
  fs::create_directories(c.root + "/watch");
  for (const auto& video : c.videos) {
    const auto& stream = video.streams[0];
    fs::create_directories(fs::path(data_path(c, video)).parent_path());
    // One file per size, shared by the cases of that size.
    const std::string shared = dir + "/data-" + std::to_string(stream.seed) + "-" + std::to_string(stream.size);
    if (c.listing()) {
      write_stream(data_path(c, video), stream.seed, stream.size);
    } else {
      write_stream(shared, stream.seed, stream.size);
      fs::create_symlink(shared, data_path(c, video));
    }
    write_text(c.root + "/watch/" + video.id + ".html", zephyra::demo::watch_page(video, base));
  }
  write_text(c.root + "/results.html", zephyra::demo::listing_page(c.videos, "Bench"));
  return "server { listen 127.0.0.1:" + std::to_string(c.port) + "; root " + c.root + ";\n"
         "  access_log " + dir + "/logs/" + c.key + ".log timed;\n"
         "  location = /watch { default_type \"text/html; charset=utf-8\"; try_files /watch/$arg_v.html =404; }\n"
         "  location = /results { default_type \"text/html; charset=utf-8\"; try_files /results.html =404; }\n"
         "  location /watch/ { default_type \"text/html; charset=utf-8\"; }\n"
         "  location /videoplayback/ { default_type video/mp4; " + c.limits + " }\n}\n";
}

std::vector<zephyra::demo::DemoVideo> one_video(const std::string& id, int64_t mib) {
  return {{id, "Nginx " + id, {{"large", "video/mp4", mib << 20, static_cast<uint32_t>(mib)}}}};
}

// One run of `who` in case `c`, into the empty folder `out`.
Sample run_one(const Case& c, const std::string& who, const std::string& dir, const std::string& out) {
  const std::string base = "http://127.0.0.1:" + std::to_string(c.port);
  const std::string site = "ZEPHYRA_SITE=127.0.0.1:" + std::to_string(c.port);
  const auto& first = c.videos[0];
  const std::string url = base + zephyra::demo::stream_path(first, 0);
  const std::string file = out + "/file.bin";
  Sample s;
  if (c.listing()) {
    if (who == kZephyra) {
      s = run({ZEPHYRA_CLI, "--quiet", "--retries", "0", "--max", "8", "--dir", out, "Bench"}, {site});
    } else {
      s = run({"aria2c", "-q", "-j8", "-i", dir + "/streams-" + c.key + ".txt", "-d", out});
    }
    for (const auto& video : c.videos)
      s.exact = s.exact && same_file(out + "/" + (who == kZephyra ? video.title + ".mp4" : video.id), data_path(c, video));
    return s;
  }
  std::string got = file;
  if (who == kZephyra || who == kAgain) {
    // --force: the history holds the video once the run before took it.
    s = run({ZEPHYRA_CLI, "--quiet", "--retries", "0", "--force", "--dir", out, base + "/watch?v=" + first.id}, {site});
    for (const auto& e : fs::directory_iterator(out))
      if (e.path().extension() != ".info") got = e.path().string();
  } else if (who == kCurl) {
    s = run({"curl", "-s", "-o", file, url});
  } else if (who == kCp) {
    s = run({"cp", fs::canonical(data_path(c, first)).string(), file});
  } else {
    s = run({"aria2c", "-q", "-x8", "-s8", "-k1M", "--allow-overwrite=true", "--auto-file-renaming=false", "-d", out,
             "-o", "file.bin", url});
  }
  s.exact = s.exact && same_file(got, data_path(c, first));
  return s;
}

std::string joined(const std::vector<double>& values) {
  std::ostringstream all;
  for (double v : values) all << (all.tellp() > 0 ? " " : "") << std::fixed << std::setprecision(2) << v;
  return all.str();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, videos_count = 200, kib = 200;
  int64_t after_mib = 200, whole_mib = 1024;
  std::string sizes = "16,64,200";
  std::string dir = "/dev/shm/zephyra-bench-nginx";
  std::string cases_arg = "4m,after,whole,small";
  std::string hold;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--runs") runs = std::atoi(argv[i + 1]);
    else if (arg == "--sizes") sizes = argv[i + 1];
    else if (arg == "--after-mib") after_mib = std::atoll(argv[i + 1]);
    else if (arg == "--whole-mib") whole_mib = std::atoll(argv[i + 1]);
    else if (arg == "--videos") videos_count = std::atoi(argv[i + 1]);
    else if (arg == "--kib") kib = std::atoi(argv[i + 1]);
    else if (arg == "--dir") dir = argv[i + 1];
    else if (arg == "--cases") cases_arg = argv[i + 1];
    else if (arg == "--hold") hold = cases_arg = argv[i + 1];
  }
  if (run({"nginx", "-v"}).exact == false) zephyra::bench::fail_run(kProgram, "no nginx: run scripts/install-bench-deps");
  fs::remove_all(dir);
  fs::create_directories(dir + "/logs");
  fs::create_directories(dir + "/config");
  fs::create_directories(dir + "/tmp");
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("no_proxy", "127.0.0.1", 1);

  const auto wanted = [&](const char* key) {
    std::stringstream in(cases_arg);
    for (std::string k; std::getline(in, k, ',');)
      if (k == key) return true;
    return false;
  };
  std::vector<Case> cases;
  if (wanted("4m")) {
    const auto mibs = zephyra::bench::numbers(sizes);
    for (std::size_t i = 0; i < mibs.size(); ++i) {
      // The goals of 16, 64 and 200 MiB; a size between is held to the next one's.
      const double goal = mibs[i] <= 16 ? 1.25 : mibs[i] <= 64 ? 1.1 : 1.0;
      cases.push_back({"4m-" + std::to_string(mibs[i]), "limit_rate 4m " + std::to_string(mibs[i]) + " MiB",
                       "limit_rate 4m;", one_video("nginx4m" + std::to_string(mibs[i]), mibs[i]),
                       {kZephyra, kAgain, kAria}, {{kAria, goal}}});
    }
  }
  if (wanted("after"))
    cases.push_back({"after", "limit_rate_after 10m; limit_rate 1m " + std::to_string(after_mib) + " MiB",
                     "limit_rate_after 10m; limit_rate 1m;", one_video("nginxAfter", after_mib),
                     {kZephyra, kAgain, kAria}, {{kAria, 1.0}}});
  if (wanted("whole"))
    cases.push_back({"whole", "no limit " + std::to_string(whole_mib) + " MiB", "", one_video("nginxWhole", whole_mib),
                     {kZephyra, kCurl, kCp, kAria}, {{kCp, 1.15}, {kCurl, 0.8}, {kCurl, 0.7, true}}});
  if (wanted("small")) {
    Case c{"small", std::to_string(videos_count) + " x " + std::to_string(kib) + " KiB, listing", "", {},
           {kZephyra, kAriaList}, {{kAriaList, 1.3}}};
    for (int i = 0; i < videos_count; ++i)
      c.videos.push_back({"bench-" + std::to_string(10000 + i), "Bench clip " + std::to_string(10000 + i),
                          {{"medium", "video/mp4", int64_t{kib} * 1024, static_cast<uint32_t>(1000 + i)}}});
    cases.push_back(std::move(c));
  }
  if (cases.empty()) zephyra::bench::fail_run(kProgram, "no such case");

  std::string servers;
  for (Case& c : cases) {
    servers += serve(c, dir);
    if (!c.listing()) continue;
    // aria2c fetches the very addresses the watch pages name, one file per stream.
    std::ofstream list(dir + "/streams-" + c.key + ".txt");
    for (const auto& video : c.videos)
      list << "http://127.0.0.1:" << c.port << zephyra::demo::stream_path(video, 0) << "\n  out=" << video.id << "\n";
  }
  const pid_t nginx = zephyra::bench::start_nginx(kProgram, dir,
      // When each request ended and how long it took: a profile's timeline of the connections.
      "  log_format timed '$msec $request_time $status $bytes_sent \"$http_range\" \"$request\"';\n" + servers);
  if (!hold.empty()) {
    const Case& c = cases[0];
    std::printf("serving %s: ZEPHYRA_SITE=127.0.0.1:%d, http://127.0.0.1:%d/watch?v=%s, %s (Ctrl-C ends)\n",
                c.title.c_str(), c.port, c.port, c.videos[0].id.c_str(), data_path(c, c.videos[0]).c_str());
    std::fflush(stdout);
    waitpid(nginx, nullptr, 0);
    return 0;
  }

  std::printf("medians of %d rounds, the programs of a case in turn in every round\n", runs);
  std::printf("%-42s %-22s %9s %9s  %s\n", "case", "program", "median s", "CPU s", "runs (s)");
  int missed = 0;
  for (const Case& c : cases) {
    std::map<std::string, std::vector<double>> seconds, cpu;
    std::map<std::string, bool> exact;
    std::vector<int> connections;
    const std::string out = dir + "/out";
    const std::string log = dir + "/logs/" + c.key + ".log";
    for (int r = 0; r < runs; ++r) {
      for (const std::string& who : c.order) {
        fs::remove_all(out);
        fs::create_directories(out);
        if (who != kAgain) {
          fs::remove_all(dir + "/config");
          fs::create_directories(dir + "/config");
        }
        const int before = log_lines(log);
        const Sample s = run_one(c, who, dir, out);
        // The size probe is one request; every other is a connection of the transfer.
        if (who == kZephyra && !c.listing()) connections.push_back(log_lines(log) - before - 1);
        seconds[who].push_back(s.seconds);
        cpu[who].push_back(s.cpu);
        exact.try_emplace(who, true);
        exact[who] = exact[who] && s.exact;
      }
    }
    fs::remove_all(out);
    for (const std::string& who : c.order)
      std::printf("%-42s %-22s %9.3f %9.3f  %s%s\n", c.title.c_str(), who.c_str(), zephyra::bench::median(seconds[who]),
                  zephyra::bench::median(cpu[who]), joined(seconds[who]).c_str(), exact[who] ? "" : "  NOT EXACT");
    // The goals hold the first run; the run on the store it left is shown beside them.
    for (const Goal& g : c.goals) {
      for (const std::string& who : {kZephyra, kAgain}) {
        if (!seconds.contains(who)) continue;
        const auto& of = g.cpu ? cpu : seconds;
        const double ratio = zephyra::bench::median(of.at(who)) / zephyra::bench::median(of.at(g.peer));
        const bool met = ratio <= g.most && exact[who];
        if (who == kZephyra) missed += !met;
        std::printf("%-42s %-22s %8.2fx of %s%s, goal at most %.2fx: %s\n", "", who.c_str(), ratio,
                    g.peer.c_str(), g.cpu ? "'s CPU" : "", g.most, met ? "met" : "MISSED");
      }
    }
    if (!connections.empty()) {
      std::ostringstream used;
      for (int n : connections) used << (used.tellp() > 0 ? " " : "") << n;
      std::printf("%-42s %s stream requests per run: %s\n", "", kZephyra.c_str(), used.str().c_str());
    }
    std::fflush(stdout);
  }
  kill(nginx, SIGTERM);
  waitpid(nginx, nullptr, 0);
  fs::remove_all(dir);
  return missed == 0 ? 0 : 2;
}

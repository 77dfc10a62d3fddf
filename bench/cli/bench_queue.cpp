// A listing of many small videos through zephyra-cli --max N, next to aria2c -jN -i FILE
// fetching the same stream addresses, at no delay and at a delay per request (the site holds
// every answer that long, as a distant server's round trip would). Each round starts from an
// empty folder and store; the medians of the rounds are compared.
//
//   bench_queue [--videos 200] [--kib 200] [--max 8] [--rounds 5] [--delays 0,50]
//               [--dir /dev/shm/zephyra-bench-queue]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "demo_site/demo_site.h"
#include "demo_site/video_pages.h"


namespace {

constexpr const char* kProgram = "bench_queue";
using Clock = std::chrono::steady_clock;

// When a run's events came, from the program's start: its first transfer's start, its last
// transfer's end, and its exit.
struct Moments {
  double first_started = -1;
  double last_complete = -1;
  double exit = -1;
};

// A run's moments; fails the benchmark when it did not end well.
Moments timed(const char* what, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  Moments moments;
  const auto start = Clock::now();
  const int code = zephyra::bench::run_reading_lines(args, env, [&](const std::string& line, double at) {
    if (moments.first_started < 0 && line.find("\"event\":\"started\"") != std::string::npos)
      moments.first_started = at;
    if (line.find("\"event\":\"complete\"") != std::string::npos) moments.last_complete = at;
  });
  moments.exit = std::chrono::duration<double>(Clock::now() - start).count();
  if (code != 0) {
    std::fprintf(stderr, "%s: %s exited %d\n", kProgram, what, code);
    std::exit(1);
  }
  return moments;
}

// Every file there, with the stream's bytes.
void check_files(const std::string& dir, const std::vector<zephyra::demo::DemoVideo>& videos,
                 bool by_title, const char* who) {
  for (const auto& video : videos) {
    const auto& stream = video.streams[0];
    const std::string name = by_title ? video.title + ".mp4" : std::to_string(stream.seed);
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str() != zephyra::demo::stream_bytes(stream.seed, 0, stream.size)) {
      std::fprintf(stderr, "%s: %s left %s wrong\n", kProgram, who, name.c_str());
      std::exit(1);
    }
  }
}


}  // namespace

int main(int argc, char** argv) {
  int videos_count = 200, kib = 200, max = 8, rounds = 5;
  std::string delays = "0,50";
  std::string dir = "/dev/shm/zephyra-bench-queue";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--videos") videos_count = std::atoi(argv[i + 1]);
    else if (arg == "--kib") kib = std::atoi(argv[i + 1]);
    else if (arg == "--max") max = std::atoi(argv[i + 1]);
    else if (arg == "--rounds") rounds = std::atoi(argv[i + 1]);
    else if (arg == "--delays") delays = argv[i + 1];
    else if (arg == "--dir") dir = argv[i + 1];
  }
  std::vector<zephyra::demo::DemoVideo> videos;
  for (int i = 0; i < videos_count; ++i)
    videos.push_back({"bench-" + std::to_string(10000 + i), "Bench clip " + std::to_string(10000 + i),
                      {{"medium", "video/mp4", int64_t{kib} * 1024, static_cast<uint32_t>(1000 + i)}}});
  zephyra::demo::DemoSite site;
  zephyra::demo::add_video_site(site, videos);
  if (!site.start()) zephyra::bench::fail_run(kProgram, "the site can't listen");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // aria2c fetches the very addresses the watch pages name, one file per stream.
  const std::string list = dir + "/streams.txt";
  {
    std::ofstream out(list);
    for (const auto& video : videos)
      out << site.base_url() << zephyra::demo::stream_path(video, 0) << "\n  out="
          << video.streams[0].seed << "\n";
  }
  const std::string site_env = "ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port());
  const std::string jobs = std::to_string(max);

  std::printf("%d x %d KiB, %d at once, medians of %d rounds\n", videos_count, kib, max, rounds);
  for (const int delay : zephyra::bench::numbers(delays)) {
    site.set_delay(delay);
    std::vector<double> ours, theirs, first_started, last_complete;
    for (int r = 0; r < rounds; ++r) {
      const std::string round = dir + "/round";
      std::filesystem::remove_all(round);
      std::filesystem::create_directories(round + "/config");
      const Moments moments = timed("zephyra-cli",
                                    {ZEPHYRA_CLI, "--json", "--retries", "0", "--max", jobs, "--dir",
                                     round + "/videos", "Bench"},
                                    {site_env, "XDG_CONFIG_HOME=" + round + "/config"});
      ours.push_back(moments.exit);
      first_started.push_back(moments.first_started);
      last_complete.push_back(moments.last_complete);
      check_files(round + "/videos", videos, true, "zephyra-cli");
      std::filesystem::remove_all(round);
      std::filesystem::create_directories(round);
      theirs.push_back(timed("aria2c", {"aria2c", "-q", "-j" + jobs, "-i", list, "-d", round + "/aria2"}, {}).exit);
      check_files(round + "/aria2", videos, false, "aria2c");
    }
    const double a = zephyra::bench::median(ours), b = zephyra::bench::median(theirs);
    std::printf("delay %3d ms: zephyra-cli --max %d %.3f s (first transfer at %.3f s, last complete at %.3f s), "
                "aria2c -j%d -i %.3f s: %.2fx\n",
                delay, max, a, zephyra::bench::median(first_started), zephyra::bench::median(last_complete), max,
                b, a / b);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}

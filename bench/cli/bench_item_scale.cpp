// zephyra-cli over listings of many small videos, at growing counts, so what grows faster than
// the item count shows: the run's peak resident size and its size per item above an idle run's,
// the first transfer's start and the whole run. A search takes every thousand begun, so a count
// that is no multiple of a thousand is rounded up. The site serves the videos as searches of up to
// 1000 each (a listing page lists 1001), all passed in one run.
//
//   bench_item_scale [--counts 1000,10000] [--kib 4] [--max 8]
//                    [--dir /dev/shm/zephyra-bench-item-scale]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "demo_site/demo_site.h"
#include "demo_site/video_pages.h"

namespace {

constexpr const char* kProgram = "bench_item_scale";

struct Run {
  double first_started = -1;
  double exit = -1;
  long peak_kib = 0;
  int complete = 0;
};

Run run_cli(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  Run run;
  const int code = zephyra::bench::run_reading_lines(
      args, env,
      [&](const std::string& line, double at) {
        if (run.first_started < 0 && line.find("\"event\":\"started\"") != std::string::npos)
          run.first_started = at;
        if (line.find("\"event\":\"complete\"") != std::string::npos) ++run.complete;
        run.exit = at;
      },
      &run.peak_kib);
  if (code != 0) {
    std::fprintf(stderr, "%s: zephyra-cli exited %d\n", kProgram, code);
    std::exit(1);
  }
  return run;
}


}  // namespace

int main(int argc, char** argv) {
  std::string counts = "1000,10000";
  int kib = 4, max = 8;
  std::string dir = "/dev/shm/zephyra-bench-item-scale";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--counts") counts = argv[i + 1];
    else if (arg == "--kib") kib = std::atoi(argv[i + 1]);
    else if (arg == "--max") max = std::atoi(argv[i + 1]);
    else if (arg == "--dir") dir = argv[i + 1];
  }
  const std::vector<int> all = zephyra::bench::numbers(counts);
  int most = 0;
  for (int n : all) most = std::max(most, n);
  // Titles "Scale clip 10000"..: the search "clip 1A" finds the thousand of thousands digit A.
  std::vector<zephyra::demo::DemoVideo> videos;
  for (int i = 0; i < most; ++i)
    videos.push_back({"scale-" + std::to_string(100000 + i), "Scale clip " + std::to_string(100000 + i),
                      {{"medium", "video/mp4", int64_t{kib} * 1024, static_cast<uint32_t>(3000 + i)}}});
  zephyra::demo::DemoSite site;
  zephyra::demo::add_video_site(site, videos);
  if (!site.start()) zephyra::bench::fail_run(kProgram, "the site can't listen");
  const std::string site_env = "ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port());

  auto round = [&](const std::vector<std::string>& inputs) {
    const std::string folder = dir + "/round";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/config");
    std::vector<std::string> args = {ZEPHYRA_CLI, "--json", "--retries", "0", "--max", std::to_string(max),
                                     "--dir", folder + "/videos"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const Run run = run_cli(args, {site_env, "XDG_CONFIG_HOME=" + folder + "/config"});
    std::filesystem::remove_all(folder);
    return run;
  };
  // One video alone: the program's own size, taken from every count's.
  const Run one = round({site.base_url() + "/watch?v=" + videos[0].id});
  std::printf("one video: peak %ld KiB, %.3f s\n", one.peak_kib, one.exit);
  for (const int count : all) {
    std::vector<std::string> searches;
    for (int thousand = 0; thousand * 1000 < count; ++thousand)
      searches.push_back("clip " + std::to_string(100 + thousand));
    const Run run = round(searches);
    if (run.complete != std::min(most, (count + 999) / 1000 * 1000))
      std::fprintf(stderr, "%s: %d of %d complete\n", kProgram, run.complete, count);
    std::printf("%5d x %d KiB, --max %d: peak %ld KiB, %.2f KiB per item above one video; first transfer at "
                "%.3f s, all in %.3f s (%.3f ms per item)\n",
                run.complete, kib, max, run.peak_kib,
                static_cast<double>(run.peak_kib - one.peak_kib) / std::max(run.complete, 1), run.first_started,
                run.exit, 1000.0 * run.exit / std::max(run.complete, 1));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}

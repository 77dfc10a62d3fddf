// zephyra-cli --limit-rate against the local site: one video of N MiB at a rate, timed from the
// transfer's "started" event to its "complete" event as the program prints them, next to curl
// --limit-rate fetching the same stream.
//
//   bench_limit_rate [--size-mib 20] [--rate 2M] [--dir /dev/shm/zephyra-bench-rate]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "demo_site/demo_site.h"
#include "demo_site/video_pages.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Serves only the expected time; both programs get the text itself. Suffixes are powers of 1024:
// for "2M" atoll stops at the letter with 2, and 2 << 20 gives 2097152 bytes a second.
int64_t rate_bytes(const std::string& rate) {
  const char unit = rate.empty() ? ' ' : rate.back();
  const int64_t count = std::atoll(rate.c_str());
  if (unit == 'K' || unit == 'k') return count << 10;
  if (unit == 'M' || unit == 'm') return count << 20;
  if (unit == 'G' || unit == 'g') return count << 30;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t size_mib = 20;
  std::string rate = "2M";
  std::string dir = "/dev/shm/zephyra-bench-rate";
  // Options come as name and value pairs. The i + 1 bound keeps the value inside argv, so a last
  // name without a value is ignored, as is an unknown pair.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--size-mib") size_mib = std::atoll(argv[i + 1]);
    else if (arg == "--rate") rate = argv[i + 1];
    else if (arg == "--dir") dir = argv[i + 1];
  }
  const int64_t size = size_mib << 20;
  const zephyra::demo::DemoVideo video{"bEnch-Rate_1", "Bench Rate", {{"medium", "video/mp4", size, 5}}};
  zephyra::demo::DemoSite site;
  zephyra::demo::add_video_site(site, {video});
  if (!site.start()) return 2;
  // Emptied here and removed at the end, so --dir must name a folder kept for this benchmark
  // alone. Files or a store from an earlier run would otherwise be there when the program starts.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/config");

  Clock::time_point run_start = Clock::now(), started{}, completed{};
  const int code = zephyra::bench::run_reading_lines({ZEPHYRA_CLI, "--json", "--retries", "0", "--limit-rate", rate, "--dir", dir + "/videos",
                        site.base_url() + "/watch?v=" + video.id},
                       {"ZEPHYRA_SITE=127.0.0.1:" + std::to_string(site.port()), "XDG_CONFIG_HOME=" + dir + "/config"},
                       [&](const std::string& line, double) {
                         // Called as each line is read from the pipe, so the clock shows when the
                         // event arrived here.
                         if (line.find("\"event\":\"started\"") != std::string::npos) started = Clock::now();
                         if (line.find("\"event\":\"complete\"") != std::string::npos) completed = Clock::now();
                       });
  const double whole_run = seconds_since(run_start);
  // With the defaults, 20971520 bytes at 2097152 a second make 10 seconds.
  const double expected = static_cast<double>(size) / static_cast<double>(rate_bytes(rate));
  // An untouched `completed` means no such event was printed, so an exit code of 0 alone doesn't
  // count as a finished transfer.
  if (code != 0 || completed == Clock::time_point{}) {
    std::printf("zephyra-cli failed (exit %d)\n", code);
    return 1;
  }
  // Leaves out start-up and whatever else comes before the "started" event; whole_run includes
  // them.
  const double transfer = std::chrono::duration<double>(completed - started).count();
  std::printf("zephyra-cli --limit-rate %s: %lld MiB in %.2f s (expected %.2f s, %+.1f %%); whole run %.2f s\n",
              rate.c_str(), static_cast<long long>(size_mib), transfer, expected,
              (transfer - expected) / expected * 100.0, whole_run);

  // No events are read from curl, so its time covers the whole process, start-up included.
  const auto curl_start = Clock::now();
  const int curl = zephyra::bench::run_reading_lines({"curl", "-s", "-o", dir + "/curl.bin", "--limit-rate", rate,
                        site.base_url() + zephyra::demo::stream_path(video, 0)},
                       {}, [](const std::string&, double) {});
  const double curl_seconds = seconds_since(curl_start);
  // The comparison is optional: if curl can't run or fails, its line is left out and the benchmark
  // still ends with 0.
  if (curl == 0) {
    std::printf("curl        --limit-rate %s: %lld MiB in %.2f s (expected %.2f s, %+.1f %%)\n", rate.c_str(),
                static_cast<long long>(size_mib), curl_seconds, expected,
                (curl_seconds - expected) / expected * 100.0);
  }
  std::filesystem::remove_all(dir);
  return 0;
}

// Resolution against a distant site: every answer of the demo site held --delay-ms before its
// headers (a round trip's cost), each figure beside the one-by-one walk measured in the same run
// (the same code with one request in flight, as the resolver worked before it overlapped them).
//
// watch page  a watch page of 20 streams, from Enter (dl_file with the listing fallback and the
//             save on, as the address entry calls it) to the moment the item is queued.
// listing     start_download_list over the 100 picked videos of a listing (3 streams each), until
//             it returns: the last one queued and the list saved after each, in the settings store.
// restore     restore_thread over 100 stored ids, until it returns.
//
// The site runs in a forked process, so its waits and CPU are not ours.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release -j2 --target bench_round_trips
//   build/release/bench/resolve/bench_round_trips [--delay-ms 50] [--runs 5] [--list-runs 1]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "manager/settings_store.h"
#include "resolve/candidates.h"
#include "manager/settings_model.h"
#include "resolve/resolver.h"
#include "resolve/restore.h"
#include "resolve/video_site.h"
#include "talvik_proc/download_table.h"
#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using zephyra::demo::DemoVideo;

constexpr int kWatchStreams = 20;
constexpr int kListVideos = 100;
constexpr int kStreamsPerListed = 3;

using zephyra::bench::median;
using zephyra::bench::site_pid;  // ended on every way out

[[noreturn]] void fail(const char* what) { zephyra::bench::fail_run("bench_round_trips", what); }

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

DemoVideo video_with(std::string id, int streams, int salt) {
  const std::vector<std::string> qualities = {"large", "medium", "small"};
  DemoVideo video{std::move(id), "Round trip video " + std::to_string(salt), {}};
  for (int i = 0; i < streams; ++i) {
    // Distinct sizes of 1-64 KB, the largest in the middle of the map.
    const int64_t size = 1024 + static_cast<int64_t>((i * 7) % streams) * 3271 + i + salt;
    video.streams.push_back({qualities[static_cast<std::size_t>(i) % 3], "video/mp4", size,
                             static_cast<uint32_t>(salt * 31 + i)});
  }
  return video;
}

// The site in a child process, which reports its port through a pipe and ends at SIGTERM.
int start_site(const std::vector<DemoVideo>& videos, int delay_ms) {
  int to_parent[2];
  if (pipe(to_parent) != 0) fail("no pipe");
  const pid_t pid = fork();
  if (pid < 0) fail("no fork");
  if (pid == 0) {
    close(to_parent[0]);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);  // before the site's threads, which inherit it
    zephyra::demo::DemoSite site;
    zephyra::demo::add_video_site(site, videos);
    site.set_delay(delay_ms);
    if (!site.start()) _exit(3);
    const int port = site.port();
    if (write(to_parent[1], &port, sizeof port) != sizeof port) _exit(4);
    int received = 0;
    sigwait(&term, &received);
    site.stop();
    _exit(0);
  }
  close(to_parent[1]);
  site_pid = pid;
  int port = 0;
  if (read(to_parent[0], &port, sizeof port) != sizeof port) fail("the site did not start");
  close(to_parent[0]);
  return port;
}

void clear(zephyra::DownloadTable& table) {
  while (table.download_count() > 0) table.remove(0);
}

struct Side {
  const char* name;
  zephyra::InFlight in_flight;
};

struct Figure {
  std::vector<double> ms[2];  // one-by-one, parallel
};

}  // namespace

int main(int argc, char** argv) {
  int delay_ms = 50;
  int runs = 5;
  int list_runs = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--delay-ms") delay_ms = std::max(0, std::atoi(argv[i + 1]));
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--list-runs") list_runs = std::max(1, std::atoi(argv[i + 1]));
  }
  std::vector<DemoVideo> videos = {video_with("RoundTrip20", kWatchStreams, 0)};
  std::vector<std::string> listed;
  for (int i = 0; i < kListVideos; ++i) {
    listed.push_back("Listed" + std::to_string(i));
    videos.push_back(video_with(listed.back(), kStreamsPerListed, i + 1));
  }
  const int port = start_site(videos, delay_ms);  // before any thread of ours

  const std::string temp = zephyra::bench::private_folder("bench_round_trips", "zephyra-rtt");

  const std::string host = "127.0.0.1:" + std::to_string(port);
  zephyra::DownloadTable table;
  zephyra::SettingsModel settings;
  zephyra::Candidates candidates;
  settings.set(zephyra::Setting::qualitytosave, 0);  // the largest: every stream's size counts
  settings.set(zephyra::Setting::dirtosave, temp + "/save");
  Clock::time_point queued;
  zephyra::ResolverContext context{zephyra::VideoSite{host, host}, table, settings, candidates, [&] {
                                     queued = Clock::now();
                                     zephyra::save_download_list(table);
                                   }};
  const Side sides[2] = {{"one-by-one", {1, 1}}, {"parallel", zephyra::InFlight{}}};

  const auto watch_once = [&](int side) {
    context.in_flight = sides[side].in_flight;
    clear(table);
    const auto begin = Clock::now();
    zephyra::dl_file(context, zephyra::watch_address(context.site, videos[0].id), true, true);
    if (table.download_count() != 1) fail("the watch page queued nothing");
    return ms_between(begin, queued);
  };
  const auto list_once = [&](int side, bool restore) {
    context.in_flight = sides[side].in_flight;
    clear(table);
    const auto begin = Clock::now();
    if (restore) {
      zephyra::restore_thread(context, listed);
    } else {
      zephyra::start_download_list(context, listed);
    }
    const double took = ms_between(begin, Clock::now());
    if (table.download_count() != kListVideos) fail("the list did not queue every video");
    for (int i = 0; i < kListVideos; ++i)
      if (table.at(i)->id != listed[static_cast<std::size_t>(i)]) fail("the list was queued out of order");
    return took;
  };

  watch_once(0);  // warm-up: first connections, the store created
  Figure watch, listing, restore;
  for (int run = 0; run < runs; ++run)
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (turn + run) % 2;  // alternate who goes first
      watch.ms[side].push_back(watch_once(side));
    }
  for (int run = 0; run < list_runs; ++run)
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (turn + run) % 2;
      listing.ms[side].push_back(list_once(side, false));
      restore.ms[side].push_back(list_once(side, true));
    }

  kill(site_pid, SIGTERM);
  waitpid(site_pid, nullptr, 0);
  site_pid = 0;
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);

  std::printf("round trips: every answer held %d ms (--delay-ms %d); in flight: %d videos, %d probes a page\n",
              delay_ms, delay_ms, zephyra::InFlight{}.videos, zephyra::InFlight{}.probes);
  std::printf("  %-46s %4s %13s %12s %8s", "", "runs", "one-by-one ms", "parallel ms", "par/one");
  if (delay_ms > 0) std::printf(" %17s %15s", "time/delay one/par", "round trips par");
  std::printf("\n");
  // `requests`: what the one-by-one walk makes one after another, each a round trip. The last
  // column counts the parallel time in those round trips as the one-by-one walk took them, local
  // work per request included, so a loaded machine does not blur the count.
  const auto row = [&](const char* name, const Figure& f, int requests) {
    const double one = median(f.ms[0]);
    const double par = median(f.ms[1]);
    std::printf("  %-46s %4zu %13.1f %12.1f %8.3f", name, f.ms[0].size(), one, par, par / one);
    if (delay_ms > 0)
      std::printf(" %8.2f / %6.2f %8.2f of %d", one / delay_ms, par / delay_ms, requests * par / one, requests);
    std::printf("\n");
  };
  row("watch page, 20 streams: Enter to queued", watch, 1 + kWatchStreams);
  row("listing of 100 videos (3 streams): last queued", listing, kListVideos * (1 + kStreamsPerListed));
  row("restore of 100 stored ids: last queued", restore, kListVideos * (1 + kStreamsPerListed));
  std::printf("  (medians)\n");
  return 0;
}

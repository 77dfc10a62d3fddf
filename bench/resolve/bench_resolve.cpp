// Two figures of video resolution, each beside a peer measured in the same run:
//
// scan        scan_page_links over a 5 MB listing page of 1500 videos (thumbnail link, title link
//             with markup and entities, some "<button" links, filler between), against the raw
//             find_between walk over the same page. Close rates mean the scan walks the page once.
// resolution  dl_file on a watch page of 20 small streams (1-64 KB, so request overhead is what
//             counts): the page fetch and 20 size probes one after another. The site runs in a
//             forked process, so its CPU is not ours. Peers: the curl tool once per stream
//             (`curl -s -o /dev/null -D - URL`, a process per request), and one curl process given
//             the 20 URLs with "Connection: close" (a fresh connection per request, no process
//             start per request).
//
//   cmake -S . -B build/bench-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench-rel -j2 --target bench_resolve
//   build/bench-rel/bench/resolve/bench_resolve [--runs N] [--scan-runs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "resolve/candidates.h"
#include "manager/settings_model.h"
#include "resolve/resolver.h"
#include "resolve/video_site.h"
#include "talvik_proc/download_table.h"
#include "talvik_proc/text.h"
#include "bench_support.h"
#include "listing_filler.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using zephyra::demo::DemoStream;
using zephyra::demo::DemoVideo;

constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr int64_t kListingBytes = 5 * 1024 * 1024;
constexpr int kListingVideos = 1500;
constexpr int kStreams = 20;

using zephyra::bench::median;
using zephyra::bench::site_pid;  // killed on every way out

[[noreturn]] void fail(const char* what) { zephyra::bench::fail_run("bench_resolve", what); }

double seconds_since(Clock::time_point begin) {
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

// ---- scan -------------------------------------------------------------------------------------

const std::vector<std::string>& filler = zephyra::bench::listing_filler;

// Titles that need escaping; those holding "ride" get bold markup from the search highlight.
const std::vector<std::string> title_forms = {
    "Harbour Lights & Fog Horns",
    "Café Terrace at Night, Painted in 10 Minutes",
    R"(The "Quiet" Valley: A Walk Above Tromsø)",
    "Grandma's Kitchen & Garden: Über-Easy Plum Cake",
    "Łódź Tram Ride, Front Window",
    "Night Ride <Remastered> & Extended",
};

std::vector<DemoVideo> listing_videos() {
  std::vector<DemoVideo> videos;
  for (int i = 0; i < kListingVideos; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "Lv%c%07d_q", 'A' + i % 26, i);
    videos.push_back({id, title_forms[static_cast<std::size_t>(i) % title_forms.size()] + " #" +
                              std::to_string(i),
                      {}});
  }
  return videos;
}

// The site's listing page (the search form, with highlights) with filler before every item,
// grown to kListingBytes.
std::string build_listing(const std::vector<DemoVideo>& videos) {
  const std::string base = zephyra::demo::listing_page(videos, "ride");
  const std::string item = "<li class=\"result-item\">";
  const int64_t per_item =
      std::max<int64_t>(0, (kListingBytes - static_cast<int64_t>(base.size())) / kListingVideos);
  std::mt19937 random(1500);
  std::uniform_int_distribution<std::size_t> pick(0, filler.size() - 1);
  std::string page;
  page.reserve(static_cast<std::size_t>(kListingBytes) + 4096);
  std::size_t done = 0;
  for (std::size_t at = base.find(item); at != std::string::npos; at = base.find(item, at + 1)) {
    page.append(base, done, at - done);
    const std::size_t goal = page.size() + static_cast<std::size_t>(per_item);
    while (page.size() < goal) page += filler[pick(random)];
    done = at;
  }
  page.append(base, done);
  return page;
}

// The raw matcher alone: one find_between per link, as the scanner calls it.
int64_t raw_walk(const std::string& page) {
  int64_t position = 1;
  int64_t found = 0;
  while (zephyra::find_between(page, "href=\"/watch?v=", true, "</a", true, false, "[end]",
                               &position) != "[end]")
    ++found;
  return found;
}

// Where the scan stops: it ends at its id limit after reading the first link of the video
// after the limit, so its rate is counted over the bytes up to that link's end.
std::size_t scan_extent(const std::string& page, const std::vector<DemoVideo>& videos,
                        std::size_t ids_found) {
  if (ids_found >= videos.size()) return page.size();
  const std::size_t link = page.find("/watch?v=" + videos[ids_found].id + "\"");
  if (link == std::string::npos) return page.size();
  const std::size_t end = std::min(page.find("</a", link), page.find("</A", link));
  return end == std::string::npos ? page.size() : end + 3;
}

void run_scan(int runs) {
  const std::vector<DemoVideo> videos = listing_videos();
  const std::string page = build_listing(videos);
  const int64_t expected_links = 2 * kListingVideos + kListingVideos / 3;  // every third has a button

  zephyra::Candidates candidates;
  std::vector<double> raw_rates, scan_rates;
  std::size_t extent = page.size();
  std::size_t ids = 0;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool raw = (turn + run) % 2 == 0;  // alternate who goes first
      const auto begin = Clock::now();
      if (raw) {
        const int64_t found = raw_walk(page);
        const double took = seconds_since(begin);
        if (found != expected_links) fail("the raw walk found the wrong number of links");
        raw_rates.push_back(static_cast<double>(page.size()) / kMegabyte / took);
      } else {
        zephyra::scan_page_links(page, candidates);
        const double took = seconds_since(begin);
        const zephyra::CandidateList list = candidates.current();
        ids = list.ids.size();
        if (ids == 0 || list.ids.front() != videos.front().id) fail("the scan found no videos");
        for (std::size_t i = 0; i < ids; ++i)
          if (list.ids[i] != videos[i].id || list.titles[i].empty()) fail("the scan read a wrong link");
        extent = scan_extent(page, videos, ids);
        scan_rates.push_back(static_cast<double>(extent) / kMegabyte / took);
      }
    }
  }
  std::sort(raw_rates.begin(), raw_rates.end());
  std::sort(scan_rates.begin(), scan_rates.end());

  std::printf("scan: %.2f MB listing page, %d videos, %lld watch links, %d runs each\n",
              page.size() / kMegabyte, kListingVideos, static_cast<long long>(expected_links), runs);
  std::printf("  %-34s %12s %12s %10s\n", "", "median MB/s", "best MB/s", "MB walked");
  std::printf("  %-34s %12.1f %12.1f %10.2f\n", "find_between walk (raw matcher)",
              median(raw_rates), raw_rates.back(), page.size() / kMegabyte);
  std::printf("  %-34s %12.1f %12.1f %10.2f\n", "scan_page_links", median(scan_rates),
              scan_rates.back(), extent / kMegabyte);
  std::printf("  scan / raw (medians): %.2f\n", median(scan_rates) / median(raw_rates));
  if (extent < page.size())
    std::printf("  the scan stops at its id limit (%zu ids); its MB/s counts the bytes up to there\n",
                ids);
}

// ---- resolution -------------------------------------------------------------------------------

DemoVideo watch_video() {
  const std::vector<std::string> qualities = {"large", "medium", "small"};
  const std::vector<std::string> types = {R"(video/webm; codecs="vp8.0, vorbis")",
                                          R"(video/mp4; codecs="avc1.42001E, mp4a.40.2")",
                                          "video/x-flv",
                                          R"(video/3gpp; codecs="mp4v.20.3, mp4a.40.2")"};
  DemoVideo video{"BenchWatch20", "Bench & \"Twenty\" Streams, Tromsø", {}};
  for (int i = 0; i < kStreams; ++i) {
    // Distinct, odd sizes from 1 KB to 64 KB, the largest in the middle of the map.
    const int64_t size = 1024 + static_cast<int64_t>((i * 7) % kStreams) * 3271 + i;
    video.streams.push_back({qualities[static_cast<std::size_t>(i) % qualities.size()],
                             types[static_cast<std::size_t>(i) % types.size()], size,
                             static_cast<uint32_t>(100 + i)});
  }
  return video;
}

// The site in a child process: streams as plain routes, the watch page built with the port it
// got, the port reported through a pipe. Afterwards each byte on `ask` is answered with the number
// of requests the site has seen, and the end of `ask` ends the child.
struct SiteProcess {
  pid_t pid = 0;
  int port = 0;
  int ask = -1;     // parent -> child
  int answer = -1;  // child -> parent
};

SiteProcess start_site(const DemoVideo& video) {
  int to_child[2];
  int to_parent[2];
  if (pipe(to_child) != 0 || pipe(to_parent) != 0) fail("no pipe");
  const pid_t pid = fork();
  if (pid < 0) fail("no fork");
  if (pid == 0) {
    close(to_child[1]);
    close(to_parent[0]);
    zephyra::demo::DemoSite site;
    for (std::size_t i = 0; i < video.streams.size(); ++i) {
      zephyra::demo::StreamOptions options;
      options.seed = video.streams[i].seed;
      site.add_stream(zephyra::demo::stream_path(video, i), video.streams[i].size, options);
    }
    if (!site.start()) _exit(3);
    site.add_page("/watch?v=" + video.id, zephyra::demo::watch_page(video, site.base_url()));
    const int p = site.port();
    if (write(to_parent[1], &p, sizeof p) != sizeof p) _exit(4);
    char byte = 0;
    while (read(to_child[0], &byte, 1) == 1) {
      const int64_t seen = static_cast<int64_t>(site.requests().size());
      if (write(to_parent[1], &seen, sizeof seen) != sizeof seen) _exit(4);
    }
    site.stop();
    _exit(0);
  }
  close(to_child[0]);
  close(to_parent[1]);
  SiteProcess site{pid, 0, to_child[1], to_parent[0]};
  if (read(site.answer, &site.port, sizeof site.port) != sizeof site.port) fail("the site did not start");
  return site;
}

int64_t requests_seen(const SiteProcess& site) {
  const char byte = 1;
  int64_t seen = 0;
  if (write(site.ask, &byte, 1) != 1 || read(site.answer, &seen, sizeof seen) != sizeof seen)
    fail("the site did not answer");
  return seen;
}

// Runs a program with its output thrown away and waits for it; fails unless it exits with 0.
void run_quiet(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) fail("cannot start curl");
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("curl failed");
}

void run_resolution(int runs, const std::string& temp) {
  const DemoVideo video = watch_video();
  const SiteProcess site = start_site(video);
  site_pid = site.pid;
  const std::string host = "127.0.0.1:" + std::to_string(site.port);
  const std::string base = "http://" + host;
  std::vector<std::string> stream_urls;
  for (std::size_t i = 0; i < video.streams.size(); ++i)
    stream_urls.push_back(base + zephyra::demo::stream_path(video, i));
  const auto largest = std::max_element(video.streams.begin(), video.streams.end(),
                                        [](const DemoStream& a, const DemoStream& b) { return a.size < b.size; });
  const std::string expected_url =
      stream_urls[static_cast<std::size_t>(largest - video.streams.begin())];

  zephyra::DownloadTable table;
  zephyra::SettingsModel settings;
  zephyra::Candidates candidates;
  settings.set(zephyra::Setting::qualitytosave, 0);  // the largest: every stream is probed
  settings.set(zephyra::Setting::dirtosave, temp + "/save");
  zephyra::ResolverContext context{zephyra::VideoSite{host, host}, table, settings, candidates, {}};
  const std::string address = zephyra::watch_address(context.site, video.id);

  const auto resolve_once = [&] {
    const auto begin = Clock::now();
    zephyra::dl_file(context, address, false, false);
    const double took = seconds_since(begin);
    const auto item = table.at(0);
    if (table.download_count() != 1 || !item || item->url != expected_url)
      fail("the resolution did not queue the largest stream");
    table.remove(0);  // so the next run adds again
    return took;
  };
  const auto curl_per_stream = [&] {
    const auto begin = Clock::now();
    for (const std::string& url : stream_urls) run_quiet({"curl", "-s", "-o", "/dev/null", "-D", "-", url});
    return seconds_since(begin);
  };
  const auto curl_one_process = [&] {
    std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", "-H", "Connection: close"};
    // -o again for every further URL; bodies beyond the first would go to stdout otherwise.
    for (std::size_t i = 0; i < stream_urls.size(); ++i) {
      if (i > 0) args.insert(args.end(), {"-o", "/dev/null"});
      args.push_back(stream_urls[i]);
    }
    const auto begin = Clock::now();
    run_quiet(args);
    return seconds_since(begin);
  };

  // Warm-up (first connections, the curl binary in the page cache), which also checks that every
  // side makes the requests it is said to: the page and 20 probes, and 20 requests per curl side.
  const auto requests_of = [&](const auto& side) {
    const int64_t before = requests_seen(site);
    side();
    return requests_seen(site) - before;
  };
  if (requests_of(resolve_once) != kStreams + 1) fail("the resolution did not make 21 requests");
  if (requests_of(curl_per_stream) != kStreams) fail("curl per stream did not make 20 requests");
  if (requests_of(curl_one_process) != kStreams) fail("curl in one process did not make 20 requests");

  std::vector<double> ours, per_process, one_process;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 3; ++turn) {
      switch ((turn + run) % 3) {  // alternate who goes first
        case 0: ours.push_back(resolve_once()); break;
        case 1: per_process.push_back(curl_per_stream()); break;
        default: one_process.push_back(curl_one_process()); break;
      }
    }
  }
  close(site.ask);  // the child ends at the end of its pipe
  close(site.answer);
  waitpid(site.pid, nullptr, 0);
  site_pid = 0;

  const auto total_ms = [](const std::vector<double>& v) {
    double sum = 0;
    for (double s : v) sum += s;
    return sum * 1000;
  };
  const double requests = static_cast<double>(runs) * kStreams;
  const double ours_ms = total_ms(ours) / requests;
  const double process_ms = total_ms(per_process) / requests;
  const double one_ms = total_ms(one_process) / requests;

  std::printf("\nresolution: watch page + %d streams of 1-64 KB, %d runs each, site in its own process\n",
              kStreams, runs);
  std::printf("  %-50s %14s %12s %14s\n", "", "ms per stream", "total ms", "median run ms");
  std::printf("  %-50s %14.3f %12.1f %14.2f\n", "dl_file (page fetch + 20 probes, in process)", ours_ms,
              total_ms(ours), median(ours) * 1000);
  std::printf("  %-50s %14.3f %12.1f %14.2f\n", "curl -s -o /dev/null -D - URL, 20 processes", process_ms,
              total_ms(per_process), median(per_process) * 1000);
  std::printf("  %-50s %14.3f %12.1f %14.2f\n", "curl, one process, 20 URLs, Connection: close", one_ms,
              total_ms(one_process), median(one_process) * 1000);
  std::printf("  resolution ms per stream / curl ms per request (process per request): %.2f\n",
              ours_ms / process_ms);
  std::printf("  resolution ms per stream / curl ms per request (one process):         %.2f\n",
              ours_ms / one_ms);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30;
  int scan_runs = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--scan-runs") scan_runs = std::max(1, std::atoi(argv[i + 1]));
  }
  // Everything the resolver might write stays in a folder of our own.
  const std::string temp = zephyra::bench::private_folder("bench_resolve", "zephyra-bench");

  run_scan(scan_runs);
  run_resolution(runs, temp);

  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
  return 0;
}

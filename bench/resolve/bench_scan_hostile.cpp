// scan_page_links on pages built to stall it, next to a normal listing page of the same size:
//
// listing      a 1 MB listing page of the demo site (thumbnail and title links, buttons, filler)
// bare         1 MB of href="/watch?v= one after another, one "</a>" at the very end
// quoted       1 MB of href="/watch?v="> one after another, one "</a>" at the very end
// ids          1 MB of href="/watch?v=abc"> (one video linked over and over), "</a>" every 16 KB
//
// A scan that searched the rest of the page for every link took 44 s on "bare" and 47 s on half of
// "quoted". Goal: each page under 0.1 s.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release -j2 --target bench_scan_hostile
//   build/release/bench/resolve/bench_scan_hostile [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "listing_filler.h"
#include "resolve/candidates.h"
#include "resolve/resolver.h"

namespace {

constexpr std::size_t kPageBytes = 1024 * 1024;

std::string repeated(const std::string& piece, const std::string& every, std::size_t every_bytes) {
  std::string page;
  page.reserve(kPageBytes + 64);
  std::size_t next = every_bytes;
  while (page.size() + piece.size() + 4 < kPageBytes) {
    page += piece;
    if (!every.empty() && page.size() >= next) {
      page += every;
      next += every_bytes;
    }
  }
  return page + "</a>";
}

std::string listing() {
  std::vector<zephyra::demo::DemoVideo> videos;
  for (int i = 0; i < 900; ++i)
    videos.push_back({"Lv" + std::to_string(100000 + i), "Harbour & \"Night\" Ride #" + std::to_string(i), {}});
  const std::string base = zephyra::demo::listing_page(videos, "ride");
  const std::string item = "<li class=\"result-item\">";
  std::mt19937 random(900);
  std::uniform_int_distribution<std::size_t> pick(0, zephyra::bench::listing_filler.size() - 1);
  std::string page;
  std::size_t done = 0;
  const std::size_t per_item = (kPageBytes - std::min(kPageBytes, base.size())) / videos.size();
  for (std::size_t at = base.find(item); at != std::string::npos; at = base.find(item, at + 1)) {
    page.append(base, done, at - done);
    const std::size_t goal = page.size() + per_item;
    while (page.size() < goal) page += zephyra::bench::listing_filler[pick(random)];
    done = at;
  }
  page.append(base, done);
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  struct Page {
    const char* name;
    std::string text;
  } pages[] = {
      {"listing (demo site, 900 videos)", listing()},
      {"bare: href=\"/watch?v= x N, one </a>", repeated("href=\"/watch?v=", "", 0)},
      {"quoted: href=\"/watch?v=\"> x N, one </a>", repeated("href=\"/watch?v=\">", "", 0)},
      {"ids: href=\"/watch?v=abc\">, </a> / 16 KB", repeated("href=\"/watch?v=abc\">", "</a>", 16 * 1024)},
  };
  std::printf("scan_page_links, %d runs per page\n", runs);
  std::printf("  %-42s %8s %8s %12s %12s\n", "page", "MB", "videos", "median s", "worst s");
  for (const Page& page : pages) {
    std::vector<double> took;
    std::size_t videos = 0;
    for (int run = 0; run < runs; ++run) {
      zephyra::Candidates candidates;
      const auto begin = std::chrono::steady_clock::now();
      zephyra::scan_page_links(page.text, candidates);
      took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
      videos = candidates.current().ids.size();
    }
    std::sort(took.begin(), took.end());
    std::printf("  %-42s %8.2f %8zu %12.4f %12.4f\n", page.name, page.text.size() / 1048576.0, videos,
                took[took.size() / 2], took.back());
  }
  return 0;
}

// Scans listing-like pages the way the listing scanner does, one find_between call per link, and
// prints the throughput per page size. Equal figures at every size show the scan stays linear.
#include "talvik_proc/text.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "listing_filler.h"

namespace {

constexpr int64_t megabyte = 1024 * 1024;

// The page text between links is drawn from this shared list, which must not be empty: build_page
// picks indexes up to size() - 1.
const std::vector<std::string>& filler = zephyra::bench::listing_filler;

// The generator is seeded with the size, so a given size yields the same page in each run and
// figures stay comparable. `links` receives the number of links written, which the scan has to
// find again.
std::string build_page(int64_t size, int64_t& links) {
  std::mt19937 random(static_cast<unsigned>(size));
  std::uniform_int_distribution<std::size_t> pick(0, filler.size() - 1);
  // About 1500 links per 5 MB.
  const int64_t spacing = 5 * megabyte / 1500;
  std::string page = "<!DOCTYPE html><HTML><Head><Title>Listing</Title></Head><Body>\n";
  page.reserve(static_cast<std::size_t>(size + spacing));
  links = 0;
  while (static_cast<int64_t>(page.size()) < size) {
    // A block is filler up to `spacing` bytes (5 * 1048576 / 1500 = 3495), then one link. Filler
    // and link both overshoot the mark, so a 1 MB page holds somewhat fewer than 300 links.
    const int64_t block_end = static_cast<int64_t>(page.size()) + spacing;
    while (static_cast<int64_t>(page.size()) < block_end) page += filler[pick(random)];
    page += "<a href=\"/watch?v=ID" + std::to_string(links) +
            "&amp;feature=x\" class=\"t\">Title " + std::to_string(links) + "</a>\n";
    ++links;
  }
  page += "</Body></HTML>\n";
  return page;
}

int64_t scan(const std::string& page) {
  // The position lives outside the loop and is handed to each call, so a search goes on from where
  // the last one ended instead of from the top of the page.
  int64_t position = 1;
  int64_t found = 0;
  while (zephyra::find_between(page, "href=\"/watch?v=", true, "</a", true, false, "[end]",
                               &position) != "[end]") {
    ++found;
  }
  return found;
}

}  // namespace

int main() {
  constexpr int runs = 7;
  for (const int64_t megabytes : {1, 5, 20}) {
    int64_t links = 0;
    const std::string page = build_page(megabytes * megabyte, links);
    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
      // The page is built before the clock starts, so a rate covers the scan alone.
      const auto begin = std::chrono::steady_clock::now();
      const int64_t found = scan(page);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
      if (found != links) {
        std::fprintf(stderr, "%lld MB: found %lld links of %lld\n",
                     static_cast<long long>(megabytes), static_cast<long long>(found),
                     static_cast<long long>(links));
        return 1;
      }
      rates.push_back(static_cast<double>(page.size()) / megabyte / took.count());
    }
    // Ascending order puts the median of the 7 runs at index 3 and the best rate at the back.
    std::sort(rates.begin(), rates.end());
    std::printf("%3lld MB page, %6lld links: median %8.1f MB/s, best %8.1f MB/s\n",
                static_cast<long long>(megabytes), static_cast<long long>(links),
                rates[rates.size() / 2], rates.back());
  }
  return 0;
}

// The main window's queue over many small videos: N videos picked from a listing with a limit
// of L active downloads, timed from the pick to the last one complete, with the window's real
// timers running. Two-second ticks alone would take N / L ticks; the runs' ends start the next
// items at once. Also the resident size the queue added per item (VmRSS after the picks' end,
// against before), when the first transfer began (the first byte on an item) and the display
// ticks while the queue fills and runs.
//
//   QT_QPA_PLATFORM=offscreen bench_window_queue [--videos 40] [--limit 5] [--kib 200] [--rounds 5]
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Unit1/Unit1.h"
#include "bench_support.h"
#include "demo_site/video_pages.h"
#include "resolve/resolver.h"
#include "tick_times.h"

using namespace zephyra;

namespace {

bool any_received(const DownloadTable& table) {
  bool found = false;
  table.walk([&found](int, const Tinetfile& item) {
    found = item.received.load() > 0;
    return !found;
  });
  return found;
}

bool all_complete(const DownloadTable& table, int count) {
  const auto items = table.snapshot();
  if (static_cast<int>(items.size()) < count) return false;
  return std::all_of(items.begin(), items.end(), [](const auto& item) { return is_complete(item->status.load()); });
}

}  // namespace

int main(int argc, char** argv) {
  const int count = bench::int_option(argc, argv, "--videos", 40);
  const int limit = bench::int_option(argc, argv, "--limit", 5);
  const int kib = bench::int_option(argc, argv, "--kib", 200);
  const int rounds = bench::int_option(argc, argv, "--rounds", 5);
  const std::string folder = bench::private_folder("bench_window_queue", "zephyra-bench-window");

  QApplication app(argc, argv);
  std::vector<demo::DemoVideo> videos;
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    videos.push_back({"win-" + std::to_string(100 + i), "Window clip " + std::to_string(100 + i),
                      {{"medium", "video/mp4", int64_t{kib} * 1024, static_cast<uint32_t>(700 + i)}}});
    ids.push_back(videos.back().id);
  }
  demo::DemoSite site;
  demo::add_video_site(site, videos);
  if (!site.start()) bench::fail_run("bench_window_queue", "the site can't listen");
  const std::string host = "127.0.0.1:" + std::to_string(site.port());
  const double ticks_alone = 2.0 * ((count + limit - 1) / limit);

  RecordingShell shell;
  std::vector<double> seconds, first_transfer;
  std::vector<long> rss_growth;
  std::vector<std::unique_ptr<bench::TickTimes>> ticks;
  for (int r = 0; r < rounds; ++r) {
    const std::string dir = folder + "/videos" + std::to_string(r);
    // Kept to the end: a resolver thread of the round may still hold them.
    static std::vector<std::unique_ptr<AppState>> states;
    states.push_back(std::make_unique<AppState>(VideoSite{host, host}, "http://vendor.invalid", shell));
    AppState& state = *states.back();
    TForm1 form(state);
    ticks.push_back(std::make_unique<bench::TickTimes>(form));
    form.show();
    form.Timer1Timer();  // the start-up: loads the settings, starts Timer2
    state.settings.set(Setting::maxdls, limit);
    state.settings.set(Setting::dirtosave, dir);
    const long rss_before = bench::status_kib("VmRSS");
    QElapsedTimer clock;
    clock.start();
    ticks.back()->start();
    double first = -1;
    // As the pick dialog hands the picked videos over.
    std::thread([&state, ids] { start_download_list(state.resolver, ids); }).detach();
    // The table is looked through every 10 ms at most: more often, the bench's own walks of
    // thousands of items would weigh on what it measures.
    qint64 looked = -10;
    while (clock.elapsed() - looked < 10 || !all_complete(state.table, count)) {
      if (clock.elapsed() - looked >= 10) looked = clock.elapsed();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (first < 0 && any_received(state.table)) first = static_cast<double>(clock.nsecsElapsed()) / 1e9;
      if (clock.elapsed() > 120000) bench::fail_run("bench_window_queue", "the videos never completed");
    }
    ticks.back()->stop();
    seconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    first_transfer.push_back(first);
    rss_growth.push_back(bench::status_kib("VmRSS") - rss_before);
    while (state.resolving.load() > 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    form.Timer1->stop();
    form.Timer2->stop();
  }
  const double median = bench::median(seconds);
  std::printf("%d x %d KiB picked, limit %d: median %.3f s of %d rounds (min %.3f, max %.3f); "
              "2-second ticks alone: %.0f s; %.3fx of that\n",
              count, kib, limit, median, rounds, *std::min_element(seconds.begin(), seconds.end()),
              *std::max_element(seconds.begin(), seconds.end()), ticks_alone, median / ticks_alone);
  const long growth = rss_growth.front();
  std::printf("first round: first transfer at %.3f s, %.3f ms per item; resident size grew %ld KiB, "
              "%.2f KiB per item (peak %ld KiB)\n",
              first_transfer.front(), 1000.0 * seconds.front() / count, growth,
              static_cast<double>(growth) / count, bench::status_kib("VmHWM"));
  const bench::TickTimes& tick = *ticks.front();
  std::printf("first round: display ticks meanwhile: %zu, mean %.3f ms (its own CPU %.3f ms), p95 %.3f ms, "
              "max %.3f ms\n",
              tick.count(), tick.mean(), tick.cpu_mean(), tick.percentile(95), tick.max());
  std::fflush(stdout);
  // The store's own thread may still write there: what it leaves is left.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}

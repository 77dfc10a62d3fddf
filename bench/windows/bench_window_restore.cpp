// The main window's start over a stored queue of N ids: the time to the window shown and its
// first display tick done (the start-up reads the store and hands the ids to the restore
// thread), then, while the restore resolves them in the background, the display ticks, the
// first transfer, all N back in the table and all N complete, and the resident size per item.
//
//   QT_QPA_PLATFORM=offscreen bench_window_restore [--videos 10000] [--limit 8] [--kib 4]
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Unit1/Unit1.h"
#include "bench_support.h"
#include "demo_site/video_pages.h"
#include "manager/settings_store.h"
#include "tick_times.h"

using namespace zephyra;

namespace {

constexpr const char* kProgram = "bench_window_restore";

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  const int count = bench::int_option(argc, argv, "--videos", 10000);
  const int limit = bench::int_option(argc, argv, "--limit", 8);
  const int kib = bench::int_option(argc, argv, "--kib", 4);
  const std::string folder = bench::private_folder(kProgram, "zephyra-bench-restore");
  // The default save folder is $HOME/Videos: the restored items go there, in the private folder.
  setenv("HOME", folder.c_str(), 1);

  QApplication app(argc, argv);
  std::vector<demo::DemoVideo> videos;
  for (int i = 0; i < count; ++i)
    videos.push_back({"rst-" + std::to_string(100000 + i), "Restored clip " + std::to_string(100000 + i),
                      {{"medium", "video/mp4", int64_t{kib} * 1024, static_cast<uint32_t>(5000 + i)}}});
  demo::DemoSite site;
  demo::add_video_site(site, videos);
  if (!site.start()) bench::fail_run(kProgram, "the site can't listen");
  const std::string host = "127.0.0.1:" + std::to_string(site.port());
  {
    // The queue as a window that ended with these items stored it.
    DownloadTable stored;
    for (const auto& video : videos)
      stored.add_download("", folder + "/old", video.title, "mp4", video.id, 1);
    if (!save_download_list(stored)) bench::fail_run(kProgram, "the queue can't be stored");
  }

  RecordingShell shell;
  const long rss_before = bench::status_kib("VmRSS");
  QElapsedTimer clock;
  clock.start();
  AppState state(VideoSite{host, host}, "http://vendor.invalid", shell);
  TForm1 form(state);
  bench::TickTimes ticks(form);
  form.show();
  QApplication::processEvents();
  form.Timer1Timer();  // the start-up: reads the store, starts the restore and Timer2
  const double shown = seconds(clock);
  state.settings.set(Setting::maxdls, limit);
  // With rows coming in and their transfers.
  ticks.start();

  double first_transfer = -1, all_back = -1;
  qint64 looked = -10;
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (clock.elapsed() - looked < 10) continue;
    looked = clock.elapsed();
    int in_table = 0, complete = 0;
    bool received = false;
    state.table.walk([&](int, const Tinetfile& item) {
      ++in_table;
      received = received || item.received.load() > 0;
      complete += is_complete(item.status.load()) ? 1 : 0;
      return true;
    });
    if (first_transfer < 0 && received) first_transfer = seconds(clock);
    if (all_back < 0 && in_table == count && state.resolving.load() == 0) all_back = seconds(clock);
    if (complete == count) break;
    if (clock.elapsed() > 600000) bench::fail_run(kProgram, "the restored videos never completed");
  }
  const double all_complete = seconds(clock);
  ticks.stop();
  const long growth = bench::status_kib("VmRSS") - rss_before;
  std::printf("%d stored ids, %d x %d KiB, limit %d: window shown and first tick done at %.3f s; "
              "first transfer at %.3f s; all back in the table at %.3f s; all complete at %.3f s\n",
              count, count, kib, limit, shown, first_transfer, all_back, all_complete);
  std::printf("display ticks meanwhile: %zu, mean %.3f ms (its own CPU %.3f ms), p95 %.3f ms, max %.3f ms; "
              "resident size grew "
              "%ld KiB, %.2f KiB per item (peak %ld KiB)\n",
              ticks.count(), ticks.mean(), ticks.cpu_mean(), ticks.percentile(95), ticks.max(),
              growth, static_cast<double>(growth) / count, bench::status_kib("VmHWM"));
  std::fflush(stdout);
  form.Timer1->stop();
  form.Timer2->stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // Like the program, end without tearing down state that threads may still use.
  std::_Exit(0);
}

// The main window's display tick over a full table of 10000 items, 16 of them receiving: time
// per tick (row check and repaint of the visible rows), then the process's CPU while the window
// sits idle with its real timers running and no transfers.
//
//   QT_QPA_PLATFORM=offscreen bench_display_tick [--ticks N] [--idle-seconds N]
#include <QApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "bench_support.h"

using namespace zephyra;

namespace {

constexpr int kItems = kDownloadSlots;
constexpr int kReceiving = 16;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = bench::int_option(argc, argv, "--ticks", 200);
  const int idle_seconds = bench::int_option(argc, argv, "--idle-seconds", 60);

  // The main window writes the registry at start: keep it away from the user's.
  std::string config = (std::filesystem::temp_directory_path() / "zephyra-bench-XXXXXX").string();
  if (mkdtemp(config.data()) == nullptr) return 1;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  QApplication app(argc, argv);
  RecordingShell shell;
  AppState state(VideoSite{"127.0.0.1:1", "127.0.0.1:1"}, "http://vendor.invalid", shell);
  // Items read from sidecar files: complete, nothing left to fetch.
  for (int i = 0; i < kItems; ++i)
    state.table.add_download("", "/tmp/zephyra-bench", "Some video title number " + std::to_string(i),
                             "mp4", "id" + std::to_string(i), int64_t{50} << 20);
  std::vector<std::shared_ptr<Tinetfile>> receiving;
  for (int i = 0; i < kReceiving; ++i) {
    auto item = state.table.at(i);  // the first rows, so they are on screen
    item->status = Status::receiving;
    item->received = 0;
    receiving.push_back(item);
  }

  TForm1 form(state);
  form.show();
  QApplication::processEvents();

  auto start = std::chrono::steady_clock::now();
  form.Timer1Timer();  // start-up work and the first build of 10000 rows
  const double first_ms = ms_since(start);

  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(ticks));
  for (int t = 0; t < ticks; ++t) {
    for (auto& item : receiving) item->received += 40000;  // as workers would between ticks
    start = std::chrono::steady_clock::now();
    form.Timer1Timer();
    samples.push_back(ms_since(start));
  }
  std::sort(samples.begin(), samples.end());
  double sum = 0;
  for (double s : samples) sum += s;
  const double mean = samples.empty() ? 0 : sum / static_cast<double>(samples.size());
  const double p95 = samples.empty() ? 0 : samples[samples.size() * 95 / 100];
  std::printf("items %d, receiving %d, rows %d\n", kItems, kReceiving, form.downloadlist->count());
  std::printf("first tick (builds all rows): %.2f ms\n", first_ms);
  std::printf("display tick over %d ticks: mean %.3f ms, p95 %.3f ms\n", ticks, mean, p95);

  // Idle: no transfers; the real 300 ms display tick and 2 s scheduler tick run in the loop.
  for (auto& item : receiving) item->status = Status::complete;
  form.Timer1->start();
  if (!form.Timer2->isActive()) form.Timer2->start();
  const double cpu_before = cpu_seconds();
  start = std::chrono::steady_clock::now();
  QTimer::singleShot(idle_seconds * 1000, &app, &QApplication::quit);
  app.exec();
  const double wall = ms_since(start) / 1000.0;
  const double cpu = cpu_seconds() - cpu_before;
  std::printf("idle over %.1f s: %.3f s CPU, %.2f %% of one core\n", wall, cpu, 100.0 * cpu / wall);

  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  // Like the program, end without tearing down state that threads may still use.
  std::fflush(stdout);
  std::_Exit(0);
}

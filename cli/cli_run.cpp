#include "cli/cli_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "build_config.h"
#include "cli/interrupt_watch.h"
#include "cli/json_events.h"
#include "cli/list_run.h"
#include "cli/progress_view.h"
#include "cli/retry_policy.h"
#include "cli/run_events.h"
#include "cli/terminal_text.h"
#include "manager/app_state.h"
#include "manager/scheduler.h"
#include "manager/settings_store.h"
#include "platform/receive_share.h"
#include "resolve/resolver.h"
#include "resolve/restore.h"
#include "talvik_proc/download_worker.h"
#include "talvik_proc/segment_policy.h"

namespace zephyra::cli {

namespace {

// The progress lines of the terminal or plain view, redrawn from the table.
class TextView : public RunView {
 public:
  TextView(std::FILE* out, Report report) : view_(out, report) {}
  void refresh(const std::vector<std::shared_ptr<Tinetfile>>& items) override { view_.update(items); }
  void item_event(const ItemEvent& event) override {
    if (event.kind == EventKind::interrupted) view_.interrupted(event.item, event.ran);
  }
  int finish(const std::vector<std::shared_ptr<Tinetfile>>& items) { return view_.finish(items); }

 private:
  ProgressView view_;
};

// The run's limit holds for this run only.
class ReceiveLimitScope {
 public:
  explicit ReceiveLimitScope(int64_t bytes_per_second) { inet::set_receive_limit(bytes_per_second); }
  ~ReceiveLimitScope() { inet::set_receive_limit(0); }
  ReceiveLimitScope(const ReceiveLimitScope&) = delete;
  ReceiveLimitScope& operator=(const ReceiveLimitScope&) = delete;
};

// The run's connections per file hold for this run only. ZEPHYRA_SEGMENT_THRESHOLDS
// ("MIN_LEFT,MIN_PART,MEASURE_MS") lowers when parts are tried, for tests and benchmarks.
class SegmentScope {
 public:
  explicit SegmentScope(int32_t connections) : saved_(segment_policy()) {
    SegmentPolicy policy = saved_;
    policy.connections = connections;
    if (const char* text = std::getenv("ZEPHYRA_SEGMENT_THRESHOLDS")) {
      long long left = 0, part = 0, ms = 0;
      if (std::sscanf(text, "%lld,%lld,%lld", &left, &part, &ms) == 3 && left > 0 && part > 0 && ms > 0) {
        policy.min_left = left;
        policy.min_part = part;
        policy.measure = std::chrono::milliseconds(ms);
      }
    }
    set_segment_policy(policy);
  }
  ~SegmentScope() { set_segment_policy(saved_); }
  SegmentScope(const SegmentScope&) = delete;
  SegmentScope& operator=(const SegmentScope&) = delete;

 private:
  SegmentPolicy saved_;
};

// Says why a resolution failed, if it did, and (unless `notes` is off) what it left out; counts
// the failures.
class ResolutionReport {
 public:
  ResolutionReport(const std::atomic<bool>& interrupted, std::FILE* out, bool notes)
      : interrupted_(interrupted), out_(out), notes_(notes) {}
  void operator()(const std::string& address, const Resolution& result) {
    // A page cut short by a signal is no failure to report.
    if (interrupted_) return;
    if (notes_ && !result.note.empty())
      std::fprintf(out_, "note: %s: %s\n", terminal_text(address).c_str(),
                   terminal_text(result.note).c_str());
    if (!result.failed()) return;
    ++failures_;
    std::fprintf(out_, "failed: %s: %s\n", terminal_text(address).c_str(),
                 terminal_text(result.reason).c_str());
  }
  int failures() const { return failures_; }

 private:
  const std::atomic<bool>& interrupted_;
  std::FILE* out_;
  bool notes_;
  int failures_ = 0;
};

// Every transfer stopped, to be resumed by the next run; finished items stay as they are.
void stop_transfers(const DownloadTable& table) {
  for (const auto& item : table.snapshot()) {
    if (!is_active(item->status.load()) && item->status.load() != Status::queued) continue;
    stop_transfer(*item);
    settle_stop(*item);
  }
}

// While it lives, a signal stops every transfer before the requests are closed. The stop waits
// for `loop` to be free, so the run's loop never reads a table half stopped: an item the stop
// left idle would read as starting.
class StopHook {
 public:
  StopHook(const DownloadTable& table, std::mutex& loop) {
    set_stop_hook([&table, &loop] {
      std::lock_guard lock(loop);
      stop_transfers(table);
    });
  }
  ~StopHook() { set_stop_hook({}); }
  StopHook(const StopHook&) = delete;
  StopHook& operator=(const StopHook&) = delete;
};

// With --json standard output carries events only: the notes below stay off it.
void resolve_input(ResolverContext& context, const std::string& input, const Options& options,
                   ResolutionReport& report, std::FILE* out) {
  const bool notes = !options.quiet && !options.json;
  const std::string address = entry_address(context.site, input);
  if (notes) std::fprintf(out, "resolving %s\n", terminal_text(address).c_str());
  report(address, dl_file(context, address, true, true));
  auto found = context.candidates.take_pending();
  if (!found) return;
  if (notes)
    for (std::size_t i = 0; i < found->ids.size(); ++i)
      std::fprintf(out, "%3zu. %s\n", i + 1, terminal_text(found->titles[i]).c_str());
  auto lines = parse_pick(options.pick, static_cast<int>(found->ids.size()));
  if (!lines) {
    std::fprintf(options.json ? stderr : out, "--pick %s does not name lines 1 to %zu; nothing picked\n",
                 terminal_text(options.pick).c_str(), found->ids.size());
    return;
  }
  std::vector<std::string> picked;
  for (int line : *lines) picked.push_back(found->ids[static_cast<std::size_t>(line - 1)]);
  start_download_list(context, picked);  // each failure told through context.on_resolved
}

}  // namespace

int run(const Options& options, const std::atomic<bool>& interrupted, std::FILE* out,
        bool terminal) {
  // Nothing here opens a file or a folder for the user.
  RecordingShell no_desktop;
  // Resolver threads never outlive this object: everything here runs on this thread, and the
  // workers hold their own items.
  AppState state(VideoSite::configured(), ZEPHYRA_VENDOR_SITE, no_desktop);
  DownloadTable& table = state.table;
  // Options change the model for this run only: nothing here stores a setting.
  SettingsModel& settings = state.settings;
  ResolverContext& context = state.resolver;
  context.stop = &interrupted;  // Ctrl-C abandons the resolutions in flight
  // Said once, by whichever save meets the store first; the transfers go on without it.
  state.queue.set_notice([](const std::string& reason) {
    std::fprintf(stderr,
                 "zephyra-cli: the queue can't be stored: %s; downloads go on but won't be restored\n",
                 terminal_text(reason).c_str());
  });
  // --quiet prints failures only.
  ResolutionReport report(interrupted, options.json ? stderr : out, !options.quiet);
  context.on_resolved = [&report](const std::string& address, const Resolution& result) {
    report(address, result);
  };
  RestoreRead stored = read_restore_list_and_settings(settings);
  if (!stored.settings_loaded) load_settings(settings);
  if (options.dir) settings.set(Setting::dirtosave, *options.dir);
  if (options.quality) settings.set(Setting::qualitytosave, *options.quality);
  if (options.max) settings.set(Setting::maxdls, *options.max);
  if (options.list) return list_inputs(options, settings.qualitytosave(), out, stderr);

  // Held by the loop from its look at `interrupted` until it has told what it saw.
  std::mutex loop_mutex;
  // Set before any transfer can start, so a signal at any moment finds it.
  StopHook stop_hook(table, loop_mutex);
  if (options.restore) {
    if (!options.quiet && !options.json) std::fprintf(out, "restoring %zu stored item(s)\n", stored.ids.size());
    restore_thread(context, stored.ids);
  }
  for (const std::string& input : options.inputs) {
    if (interrupted) break;
    resolve_input(context, input, options, report, out);
  }
  if (interrupted) {
    std::fprintf(options.json ? stderr : out, "interrupted: run again with --restore to resume\n");
    return kExitInterrupted;
  }
  if (table.download_count() == 0) {
    if (report.failures() > 0) return kExitSomeFailed;  // each one told above with its reason
    std::fprintf(options.json ? stderr : out, "nothing to download\n");
    return kExitUsage;
  }

  const ReceiveLimitScope limit(options.limit_rate);
  const SegmentScope segments(options.connections);
  JsonView json(out);
  TextView text(out, options.quiet ? Report::quiet : terminal ? Report::terminal : Report::lines);
  RunView& view = options.json ? static_cast<RunView&>(json) : text;
  EventTracker events(view);
  RetryPolicy retry(options.retries);
  for (;;) {
    std::unique_lock loop(loop_mutex);
    if (interrupted) {
      stop_transfers(table);
      events.interrupt(table.snapshot());
      view.summary(events.summary());
      if (!options.json) std::fprintf(out, "interrupted: run again with --restore to resume\n");
      return kExitInterrupted;
    }
    scheduler_tick(table, {settings.number(Setting::maxdls), false}, state.candidates, nullptr, state.shell);
    const auto items = table.snapshot();
    // Retries are decided first and told after the views saw the ending they answer.
    const auto retries = retry.step(items);
    events.observe(items);
    events.retries(retries);
    bool busy = retry.waiting();
    for (const auto& item : items) {
      const Status s = item->status.load();
      busy = busy || is_active(s) || is_request(s) || (s == Status::queued && settings.number(Setting::maxdls) > 0);
    }
    if (!busy) break;
    loop.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }

  events.observe(table.snapshot());
  view.summary(events.summary());
  const auto items = table.snapshot();
  const int failed =
      (options.json ? events.summary().failed : text.finish(items)) + report.failures();
  return failed == 0 ? kExitComplete : kExitSomeFailed;
}

}  // namespace zephyra::cli

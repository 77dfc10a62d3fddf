#include "cli/cli_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "build_config.h"
#include "cli/history_keeper.h"
#include "cli/interrupt_watch.h"
#include "cli/json_events.h"
#include "cli/list_run.h"
#include "cli/note_queue.h"
#include "cli/progress_view.h"
#include "manager/retry_policy.h"
#include "cli/run_events.h"
#include "cli/run_wake.h"
#include "cli/terminal_text.h"
#include "manager/app_state.h"
#include "manager/scheduler.h"
#include "manager/settings_store.h"
#include "platform/log/log.h"
#include "platform/store/store_damage.h"
#include "resolve/address_id.h"
#include "resolve/resolver.h"
#include "resolve/restore.h"
#include "talvik_proc/download_worker.h"
#include "talvik_proc/segment_policy.h"
#include "manager/session.h"

namespace zephyra::cli {

namespace {

constexpr int kMostVideosInFlight = 32;

// The progress lines of the terminal or plain view, redrawn from the table.
class TextView : public RunView {
 public:
  TextView(std::FILE* out, Report report) : out_(out), view_(out, report) {}
  void refresh(const std::vector<std::shared_ptr<Tinetfile>>& items) override { view_.update(items); }
  void item_event(const ItemEvent& event) override {
    if (event.kind == EventKind::interrupted) view_.interrupted(event.item, event.ran);
  }
  void note(std::FILE* to, const std::string& line) override {
    if (to == out_)
      view_.note(line);
    else
      RunView::note(to, line);
  }
  int finish(const std::vector<std::shared_ptr<Tinetfile>>& items) { return view_.finish(items); }

 private:
  std::FILE* out_;
  ProgressView view_;
};

// ZEPHYRA_SEGMENT_THRESHOLDS ("MIN_LEFT,MIN_PART,MEASURE_MS[,FIRST_MS]") lowers when parts are
// tried, for tests and benchmarks; a file is "done soon" within four measures then, and a
// connection's first window is FIRST_MS (else the usual, at most a measure).
std::optional<SegmentPolicy> thresholds_from_environment() {
  const char* text = std::getenv("ZEPHYRA_SEGMENT_THRESHOLDS");
  if (!text) return std::nullopt;
  long long left = 0, part = 0, ms = 0, first = 0;
  const int read = std::sscanf(text, "%lld,%lld,%lld,%lld", &left, &part, &ms, &first);
  if (read < 3 || left <= 0 || part <= 0 || ms <= 0 || (read == 4 && first <= 0)) return std::nullopt;
  SegmentPolicy policy;
  policy.min_left = left;
  policy.min_part = part;
  policy.measure = std::chrono::milliseconds(ms);
  policy.soon = 4 * policy.measure;
  if (read == 4) policy.first_measure = std::chrono::milliseconds(first);
  return policy;
}

// Says why a resolution failed, if it did, and (unless `notes` is off) what it left out; counts
// the failures. Runs on the resolution thread; every result may have queued an item, so the
// run's loop is woken.
class ResolutionReport {
 public:
  ResolutionReport(const std::atomic<bool>& interrupted, NoteQueue& lines, std::FILE* out,
                   bool notes, RunWake& wake, const HistoryKeeper& keeper)
      : interrupted_(interrupted), lines_(lines), out_(out), notes_(notes), wake_(wake),
        keeper_(keeper) {}
  void operator()(const std::string& address, const Resolution& result) {
    wake_.wake();
    // A page cut short by a signal is no failure to report.
    if (interrupted_) return;
    if (result.outcome == Resolution::Outcome::already_downloaded && result.downloaded) {
      const HistoryEntry& before = *result.downloaded;
      skipped(before.title.empty() ? before.id : before.title, before);
      return;
    }
    if (notes_ && !result.note.empty())
      lines_.say(out_, "note: " + terminal_text(address) + ": " + terminal_text(result.note));
    if (!result.failed()) return;
    ++failures_;
    lines_.say(out_, "failed: " + terminal_text(address) + ": " + terminal_text(result.reason));
  }
  // A video left out because it was downloaded before; said unless --quiet.
  void skipped(const std::string& name, const HistoryEntry& before) {
    ++skipped_;
    if (notes_) lines_.say(out_, keeper_.skipped_line(name, before));
  }
  int failures() const { return failures_.load(); }
  int skipped() const { return skipped_.load(); }

 private:
  const std::atomic<bool>& interrupted_;
  NoteQueue& lines_;
  std::FILE* out_;
  bool notes_;
  RunWake& wake_;
  const HistoryKeeper& keeper_;
  std::atomic<int> failures_{0};
  std::atomic<int> skipped_{0};
};

// Every transfer stopped, to be resumed by the next run; finished items stay as they are. The
// byte counts then say what each file holds: the run's last line reports them at once.
void stop_transfers(const DownloadTable& table) {
  for (const auto& item : table.snapshot()) {
    if (!is_active(item->status.load()) && item->status.load() != Status::queued) continue;
    stop_transfer(*item);
    settle_stop(*item);
    wait_for_write(*item);
  }
}

// While it lives, a signal stops every transfer before the requests are closed. The stop waits
// for `loop` to be free, so the run's loop never reads a table half stopped: an item the stop
// left idle would read as starting.
class StopHook {
 public:
  StopHook(const DownloadTable& table, std::mutex& loop, RunWake& wake) {
    set_stop_hook([&table, &loop, &wake] {
      {
        std::lock_guard lock(loop);
        stop_transfers(table);
      }
      wake.wake();
    });
  }
  ~StopHook() { set_stop_hook({}); }
  StopHook(const StopHook&) = delete;
  StopHook& operator=(const StopHook&) = delete;
};

// With --json standard output carries events only: the notes below stay off it.
void resolve_input(ResolverContext& context, const std::string& input, const Options& options,
                   ResolutionReport& report, const HistoryKeeper& keeper, NoteQueue& lines,
                   std::FILE* out) {
  const bool notes = !options.quiet && !options.json;
  const std::string address = entry_address(context.site, input);
  if (notes) lines.say(out, "resolving " + terminal_text(address));
  report(address, dl_file(context, address, true, true, options.force));
  auto found = context.candidates.take_pending();
  if (!found) return;
  if (notes)
    for (std::size_t i = 0; i < found->ids.size(); ++i) {
      std::string number = std::to_string(i + 1);
      if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
      lines.say(out, number + ". " + terminal_text(found->titles[i]));
    }
  auto lines_picked = parse_pick(options.pick, static_cast<int>(found->ids.size()));
  if (!lines_picked) {
    lines.say(options.json ? stderr : out, "--pick " + terminal_text(options.pick) +
                                               " does not name lines 1 to " +
                                               std::to_string(found->ids.size()) + "; nothing picked");
    return;
  }
  std::vector<std::size_t> lines_at;
  std::vector<std::string> lined_up;
  for (int line : *lines_picked) {
    lines_at.push_back(static_cast<std::size_t>(line - 1));
    lined_up.push_back(found->ids[lines_at.back()]);
  }
  // Picked videos downloaded before are left out unless --force. Another site's videos are
  // listed by their addresses and known to the history by the ids made from them.
  std::vector<std::string> known_as;
  for (const std::string& id : lined_up) known_as.push_back(history_id(id));
  const auto before = options.force ? std::vector<std::optional<HistoryEntry>>(lined_up.size())
                                    : keeper.downloaded_among(known_as);
  std::vector<std::string> picked;
  for (std::size_t i = 0; i < lined_up.size(); ++i) {
    if (before[i])
      report.skipped(found->titles[lines_at[i]], *before[i]);
    else
      picked.push_back(lined_up[i]);
  }
  // Each video is queued as soon as it and those before it are resolved, while the loop already
  // transfers the first ones; each failure told through context.on_resolved.
  start_download_list(context, picked);
}

// The stored queue, then every input in its order, on a thread of its own: the run's loop
// starts the first items while the rest still resolve. The order of the queue and every name
// stay those of a walk one by one, which adds the items in the same order.
class ResolutionThread {
 public:
  ResolutionThread(std::function<void()> work, RunWake& wake)
      : thread_([this, work = std::move(work), &wake] {
          try {
            work();
          } catch (...) {
            log::swallowed("zephyra-cli: the resolution");
            // What was queued so far is downloaded; the rest is left out.
          }
          running_ = false;
          wake.wake();
        }) {}
  // Joined when it goes: the resolution never outlives what it uses.
  bool running() const { return running_.load(); }

 private:
  std::atomic<bool> running_{true};
  std::jthread thread_;  // last: started once running_ is set
};

}  // namespace

int run(const Options& options, const std::atomic<bool>& interrupted, std::FILE* out,
        bool terminal) {
  // Nothing here opens a file or a folder for the user.
  RecordingShell no_desktop;
  // Resolver threads never outlive this object: the resolution thread below is joined before it
  // goes, and the workers hold their own items.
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
  // A damaged store set aside on the way, told once with where its bytes are kept.
  const store_damage::Watch damage = store_damage::watch([](const store_damage::SetAside& set_aside) {
    std::fprintf(stderr,
                 "zephyra-cli: the settings store was damaged (%s); it is kept as %s and a fresh one "
                 "is used\n",
                 set_aside.reason.c_str(), terminal_text(set_aside.kept_as).c_str());
  });
  std::string unread;
  // Ctrl-C stops even the read of a huge archive.
  auto archive = options.archive ? ArchiveFile::read(*options.archive, &unread, &interrupted) : std::nullopt;
  if (options.archive && !archive) {
    if (interrupted) {
      std::fprintf(options.json ? stderr : out, "interrupted: nothing was started\n");
      return kExitInterrupted;
    }
    std::fprintf(stderr, "zephyra-cli: --archive %s\n", terminal_text(unread).c_str());
    return kExitUsage;
  }
  HistoryKeeper keeper(settings, std::move(archive));
  context.downloaded_before = [&keeper](const std::string& id) { return keeper.downloaded_before(id); };
  RestoreRead stored = read_restore_list_and_settings(settings);
  if (!stored.settings_loaded) load_settings(settings);
  if (options.dir) settings.set(Setting::dirtosave, *options.dir);
  if (options.quality) settings.set(Setting::qualitytosave, *options.quality);
  if (options.max) settings.set(Setting::maxdls, *options.max);
  if (options.audio_only) settings.set(Setting::audioonly, 1);
  // The run's own choices, for this run only: the session applies them at its first step.
  settings.set(Setting::retries, options.retries);
  settings.set(Setting::connections, options.connections);
  Session& session = state.session;
  session.set_receive_limit(options.limit_rate);
  if (auto thresholds = thresholds_from_environment()) session.set_connection_thresholds(*thresholds);
  if (options.list)
    return list_inputs(options, settings.qualitytosave(), settings.audio_only(), out, stderr);
  // The resolution keeps ahead of the transfers: twice as many videos in flight as transfers
  // run, so a distant site's round trips never leave a place waiting for its next item.
  context.in_flight.videos = std::clamp(2 * settings.number(Setting::maxdls), context.in_flight.videos,
                                        kMostVideosInFlight);

  // Held by the loop from its look at `interrupted` until it has told what it saw.
  std::mutex loop_mutex;
  RunWake wake;
  NoteQueue lines(wake);
  // Set before any transfer can start, so a signal at any moment finds it.
  StopHook stop_hook(table, loop_mutex, wake);
  // The loop hears every run's end at once, and starts the next queued item then.
  const RunEnds::Listening run_ends = session.listen_for_steps([&wake] { wake.wake(); });
  // --quiet prints failures only.
  ResolutionReport report(interrupted, lines, options.json ? stderr : out, !options.quiet, wake,
                          keeper);
  context.on_resolved = [&report](const std::string& address, const Resolution& result) {
    report(address, result);
  };


  JsonView json(out);
  TextView text(out, options.quiet ? Report::quiet : terminal ? Report::terminal : Report::lines);
  RunView& view = options.json ? static_cast<RunView&>(json) : text;
  EventTracker events(view);
  const Session::Observation told = session.observe([&events](const SessionEvent& event) { events.on_event(event); });
  session.set_history_sink([&keeper](std::vector<HistoryEntry> entries) { keeper.record(std::move(entries), stderr); });
  const RetryPolicy& retry = session.retries();
  const auto print_lines = [&] {
    for (const Note& note : lines.take()) view.note(note.to, note.line);
  };
  const ResolutionThread resolution(
      [&] {
        if (options.restore) {
          if (!options.quiet && !options.json)
            lines.say(out, "restoring " + std::to_string(stored.ids.size()) + " stored item(s)");
          restore_thread(context, stored.ids);
        }
        for (const std::string& input : options.inputs) {
          if (interrupted) break;
          resolve_input(context, input, options, report, keeper, lines, out);
        }
      },
      wake);
  for (;;) {
    const uint64_t seen = wake.wakes();
    std::unique_lock loop(loop_mutex);
    // Read before the lines are taken: once it has ended, every line it said is in the queue.
    const bool resolving = resolution.running();
    print_lines();
    if (interrupted) {
      stop_transfers(table);
      session.look_back();  // what ended complete before the signal goes to the history
      if (table.download_count() == 0) {
        std::fprintf(options.json ? stderr : out, "interrupted: run again with --restore to resume\n");
        return kExitInterrupted;
      }
      events.interrupt(table.snapshot());
      view.summary(events.summary());
      if (!options.json) std::fprintf(out, "interrupted: run again with --restore to resume\n");
      return kExitInterrupted;
    }
    if (!resolving && table.download_count() == 0) {
      if (report.failures() > 0) return kExitSomeFailed;  // each one told above with its reason
      if (report.skipped() > 0) return kExitComplete;     // each one told above
      std::fprintf(options.json ? stderr : out, "nothing to download\n");
      return kExitUsage;
    }
    const int32_t maxdls = settings.number(Setting::maxdls);
    const auto items_to_come = [&] {
      for (const auto& item : table.snapshot()) {
        const Status s = item->status.load();
        if (is_active(s) || is_request(s) || (s == Status::queued && maxdls > 0)) return true;
      }
      return false;
    };
    // Read before the step too: an item that ends during it is still busy here, and its end is
    // stepped on (a retry decided, the history told) before the loop can end.
    bool busy = resolving || items_to_come();
    // The listing's finds are the resolution's to take: the loop's steps get none of them.
    const StepResult step = session.step();
    // Told after the views saw the ending they answer.
    events.retries(step.retries);
    events.observe(table.snapshot());
    // A run whose item already reads ended may still be telling its end; an item the step queued
    // again and could not start yet is still to come.
    busy = busy || retry.waiting() || session.runs_to_tell() > 0 || items_to_come();
    if (!busy) break;
    loop.unlock();
    std::optional<RunWake::Clock::time_point> until = retry.next_due();
    if (options.redraw_ms > 0) {
      const auto redraw = RunWake::Clock::now() + std::chrono::milliseconds(options.redraw_ms);
      if (!until || redraw < *until) until = redraw;
    }
    wake.wait(seen, until);
  }

  print_lines();
  session.look_back();
  events.observe(table.snapshot());
  view.summary(events.summary());
  const auto items = table.snapshot();
  const int failed =
      (options.json ? events.summary().failed : text.finish(items)) + report.failures();
  return failed == 0 ? kExitComplete : kExitSomeFailed;
}

}  // namespace zephyra::cli

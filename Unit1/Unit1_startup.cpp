// The first display tick's start-up work and the scheduler tick.
#include <thread>

#include "Unit1/Unit1.h"
#include "Unit3/Unit3.h"
#include "manager/scheduler.h"
#include "manager/settings_store.h"
#include "resolve/restore.h"
#include "talvik_proc/exe_version.h"
#include "talvik_proc/segment_policy.h"
#include "platform/log.h"

namespace zephyra {

void TForm1::first_tick_steps() {
  first_tick_ = false;  // cleared first, so a failure below never repeats the start-up
  try {
    if (check_version) start_thread(check_version);
  } catch (...) {
    log::swallowed("start-up: the version check thread");
    // No thread for the version check: the session goes on without it.
  }
  restore_downloads();
}

void TForm1::start_detached(std::function<void()> work) { std::thread(std::move(work)).detach(); }

void TForm1::restore_downloads() {
  std::vector<std::string> restore_list;
  try {
    RestoreRead stored = read_restore_list_and_settings(state_.settings);
    restore_list = std::move(stored.ids);
  } catch (...) {
    log::swallowed("start-up: reading the stored list");
    // A failure ends the reading; what was read is used.
  }
  if (!restore_list.empty()) {
    ResolverContext* context = &state_.resolver;
    try {
      start_thread([context, ids = std::move(restore_list)] { restore_thread(*context, ids); });
    } catch (...) {
      log::swallowed("start-up: the restore thread");
      // No thread for the restore: nothing is restored, and the scheduler still starts below.
    }
  }
  Timer2->start();
  setWindowTitle(windowTitle() + " " + QString::fromStdString(exe_version()));
}

void TForm1::Timer2Timer() {
  Timer2->stop();
  try {
    const SettingsModel& settings = state_.settings;
    set_connections(settings.number(Setting::connections));  // for the runs this tick starts
    scheduler_tick(state_.table,
                   {settings.number(Setting::maxdls), settings.flag(Setting::execafterdl)},
                   state_.candidates,
                   [this](CandidateList found) {
                     if (form3_) form3_->show_candidates(found);
                   },
                   state_.shell);
  } catch (...) {
    log::swallowed("Timer2: the scheduler tick");
    // The walk stops for this tick; the next one starts over.
  }
  Timer2->start();
}

}  // namespace zephyra

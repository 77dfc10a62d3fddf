// The first display tick's start-up work and the scheduler step: the session's (manager/session.h),
// the same as zephyra-cli's, run on this window's thread.
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "Unit1/Unit1.h"
#include "Unit1/network_return.h"
#include "Unit3/Unit3.h"
#include "manager/settings_store.h"
#include "resolve/restore.h"
#include "talvik_proc/exe_version.h"
#include "platform/log/log.h"
#include "qt/ui_post.h"

namespace zephyra {

void TForm1::first_tick_steps() {
  first_tick_ = false;  // cleared first, so a failure below never repeats the start-up
  try {
    if (check_version) start_thread("version check: the window's thread", check_version);
  } catch (...) {
    log::swallowed("start-up: the version check thread");
    // No thread for the version check: the session goes on without it.
  }
  restore_downloads();
}

TForm1::ThreadStarter TForm1::start_owned(AppState& state) {
  return [&state](const char* what, std::function<void()> work) {
    if (!state.threads.start(what, std::move(work)))
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
}

void TForm1::restore_downloads() {
  std::vector<std::string> restore_list;
  try {
    RestoreRead stored = read_restore_list_and_settings(state_.settings);
    restore_list = std::move(stored.ids);
    show_save_folder();  // at once: a folder typed meanwhile goes back into the model before any Download
    take_kept_window_place();

  } catch (...) {
    log::swallowed("start-up: reading the stored list");
    // A failure ends the reading; what was read is used.
  }
  if (!restore_list.empty()) {
    ResolverContext* context = &state_.resolver;
    try {
      start_thread("start-up: restoring the stored list",
                   [context, ids = std::move(restore_list)] { restore_thread(*context, ids); });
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
  scheduler_step();
  Timer2->start();
}

void TForm1::scheduler_step() {
  try {
    state_.session.step([this](CandidateList found) {
      if (form3_) form3_->show_candidates(found);
    });
  } catch (...) {
    log::swallowed("Timer2: the scheduler step");
    // The walk stops for this step; the next one starts over.
  }
  // A retry starts at its time, not at the next tick after it: the row's "in N s" holds.
  if (const auto due = state_.session.retries().next_due()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - state_.session.retries().now());
    retry_due_->start(static_cast<int>(std::clamp<int64_t>(left.count(), 0, 3'600'000)));
  } else {
    retry_due_->stop();
  }
}

void TForm1::request_scheduler_step(QPointer<TForm1> form, const std::shared_ptr<std::atomic<bool>>& posted) {
  if (posted->exchange(true)) return;
  post_to_ui<TForm1>(std::move(form), [posted](TForm1& window) {
    *posted = false;
    window.scheduler_step();
  });
}

void TForm1::listen_for_steps() {
  // The step runs on this window's thread, as the tick's does, so no two steps ever race for
  // one place. Timer2 stays as the safety net of a step that could not run.
  steps_watch_ = state_.session.listen_for_steps([form = QPointer<TForm1>(this), posted = step_posted_] {
    request_scheduler_step(form, posted);
  });
  retry_due_ = new QTimer(this);
  retry_due_->setSingleShot(true);
  retry_due_->setTimerType(Qt::PreciseTimer);
  connect(retry_due_, &QTimer::timeout, this, [this] { scheduler_step(); });
  // The network's return makes every waiting retry due: they start now, not minutes later.
  new NetworkReturn(
      [this] {
        state_.session.network_back();
        scheduler_step();
      },
      this);
  // Told on this thread by the step; the display tick turns them into a notice.
  session_watch_ = state_.session.observe([this](const SessionEvent& event) {
    if (auto news = ending_news(event)) ended_.push_back(std::move(*news));
  });
}

}  // namespace zephyra

// The one way work reaches the UI thread from another thread: posted to the application
// object, so steps arrive in the order they were posted, and dropped when the program is ending
// or the window it was meant for is gone by the time it runs.
#pragma once

#include <QPointer>

#include <functional>
#include <type_traits>
#include <utility>

namespace zephyra {

// Whether the caller runs on the application's (the UI) thread.
bool on_ui_thread();

// Queues `work` for the UI thread, even when called from it; dropped when there is no
// application.
void post_to_ui(std::function<void()> work);

// At once on the UI thread, else as post_to_ui: the settings model's teller in the windows.
void run_on_ui(std::function<void()> work);

// Queues `work` on `target` for the UI thread; dropped when `target` is gone before it runs.
template <class Target>
void post_to_ui(QPointer<Target> target, std::type_identity_t<std::function<void(Target&)>> work) {
  post_to_ui([target = std::move(target), work = std::move(work)] {
    if (target) work(*target);
  });
}

// As post_to_ui, but at once when already on the UI thread.
template <class Target>
void run_on_ui(QPointer<Target> target, std::type_identity_t<std::function<void(Target&)>> work) {
  if (on_ui_thread()) {
    if (target) work(*target);
    return;
  }
  post_to_ui(std::move(target), std::move(work));
}

}  // namespace zephyra

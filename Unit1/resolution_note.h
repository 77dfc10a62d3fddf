// The note beside Download (Label7): "resolving..." while any resolution runs (a typed address,
// picked videos, the restored queue), and why one failed or what it left out for a while after
// it ended. A label, not a message box: nothing waits for the user, and a screen reader reads it
// as it changes. UI thread only.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace zephyra {

class ResolutionNote {
  // The texts keep the window's class in the translations, where they were first written.
  Q_DECLARE_TR_FUNCTIONS(zephyra::TForm1)

 public:
  static constexpr int kShownMs = 8000;  // how long a reason stays

  // `resolving` counts the resolutions running on other threads (picks, the restored queue).
  ResolutionNote(QLabel& label, const std::atomic<int>& resolving);

  // Download presses whose resolution begins; a reason still shown gives way to them.
  void resolutions_started(int count);
  void resolution_ended();
  // Why the resolution of `address` failed, or what it left out.
  void show_failure(const std::string& address, const std::string& reason);
  // Any other news of a resolution, kept as long as a reason; `description` for screen readers.
  void show_for_a_while(const QString& text, const QString& tool_tip, const QString& description = {});
  // News that asks the user to act: it stays until end_shown() or the next Download.
  void show_until_acted(const QString& text, const QString& tool_tip, const QString& description);
  // "resolving..." while any runs, hidden when none does, unless a reason is still shown.
  void show_state();
  // The reason shown goes at once (its news was acted on).
  void end_shown() {
    shown_->stop();
    held_ = false;
  }

  // Runs before the note says anything else: what stood beside the old one goes with it.
  std::function<void()> replaced;

 private:
  void replace();
  // The label's text, tool tip and what a screen reader hears of it.
  void say(const QString& text, const QString& tool_tip, const QString& description);

  QLabel& label_;
  const std::atomic<int>& resolving_;
  int downloads_resolving_ = 0;  // Download presses whose resolution hasn't ended
  bool held_ = false;            // news shown until the user acts on it
  // Runs while a reason is shown. A child of the label, which outlives the note, so the timers
  // that may hide it are found beside it.
  const std::unique_ptr<QTimer> shown_;
};

}  // namespace zephyra

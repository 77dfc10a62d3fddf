// The main window's side of the vendor services: the promotion pane wb1 and the update offer
// Label5, driven by the core's version check and self-update, each on a thread of its own, so
// the window takes input while they wait on the vendor's server.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTextBrowser>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/program/owned_threads.h"
#include "vendor/vendor.h"

namespace zephyra {

class TForm1;

// Every widget step runs on the UI thread: called from another thread it is posted there, in
// call order; called on the UI thread it runs at once. Held by shared_ptr so that posted steps
// and pane fetches still running never outlive it; a widget gone by then is skipped.
class WindowVendorUi : public VendorUi, public std::enable_shared_from_this<WindowVendorUi> {
 public:
  // Create on the UI thread. The pane's pages are fetched on threads of `threads`;
  // `save_folder` tells, on the UI thread, where files go now.
  WindowVendorUi(QTextBrowser* pane, QLabel* offer, OwnedThreads& threads,
                 std::function<std::string()> save_folder);

  // Fetches the page on a thread of its own and shows it in the pane; when several loads
  // overlap, the page of the last one asked for stays. A page that can't be loaded, or no
  // thread: the pane says so and how to get going (Unit1/news_unavailable_page.h).
  void navigate_pane(const std::string& address) override;
  void hide_offer() override;
  // The captions are worded here, on the UI thread, in the language installed then.
  void show_offer(const VersionOffer& offer) override;
  void update_finished() override;
  // The reason goes to Label5's tool tip and accessible description.
  void update_failed(const UpdateFailed& failure) override;
  // Called off the UI thread, waits until the user has closed the message.
  void show_restart_message() override;

  // UI thread. A click on Label5: false when it holds a note, is hidden, or an update runs;
  // else Label5 says "updating..." until end_update.
  bool begin_update();
  // Any thread; runs after every step the update handed over before it.
  void end_update();

 private:
  void on_ui_thread(std::function<void()> step);
  void set_caption(const QString& caption);  // UI thread

  QPointer<QTextBrowser> pane_;  // read on the UI thread only
  QPointer<QLabel> offer_;       // read on the UI thread only
  bool note_ = false;            // UI thread only: Label5 holds a note, not the offer
  bool updating_ = false;        // UI thread only: an update runs
  std::atomic<uint64_t> last_navigation_{0};
  const std::function<std::string()> save_folder_;  // called on the UI thread only
  OwnedThreads& threads_;  // outlives this object's use by any of its threads
};

// Binds the vendor services to the main window: its check_version runs the version check, and a
// click on Label5 starts the update of the program file at `program_path` (the running program's
// own file in the program; a copy in tests) on a thread of the form's start_thread.
void attach_vendor_services(TForm1& form, const VendorSettings& vendor, const std::string& program_path);

}  // namespace zephyra

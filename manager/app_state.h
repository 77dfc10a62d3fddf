// The one composition of the shared state: what a front end (the windows or zephyra-cli) and
// the core share for a whole run. The resolver context is bound to this object's own table,
// settings and candidates, so the state stays where it was built (no copy, no move). The
// front end's threads that use it (the window's resolutions, restore, version check, picks and
// pane pages) are its own `threads`: its end abandons the resolutions (the context's stop) and
// joins them before anything they use goes, and then the session stops and joins its runs.
// What a front end adds (a stop flag of its own, on_resolved, in_flight, the queue's notice,
// options over the stored settings) is set on the fields after construction.
#pragma once

#include <atomic>
#include <string>

#include "manager/queue_saver.h"
#include "manager/session.h"
#include "manager/settings_model.h"
#include "manager/shell.h"
#include "platform/program/owned_threads.h"
#include "resolve/candidates.h"
#include "resolve/resolver.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

struct AppState {
  AppState(VideoSite site, std::string vendor_site, Shell& shell);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  ~AppState() { end_threads(); }

  // The resolutions told to stop where they can, then every thread of `threads` joined; later
  // starts are refused. May wait for a page fetch that can't be stopped: not on a window's
  // thread while the window must answer.
  void end_threads();

  SettingsModel settings;         // every setting's one home
  Candidates candidates;          // candidate_ids, candidate_titles, pick_pending
  Session session;                // the downloads' table and step, for both front ends
  DownloadTable& table;           // the session's: downloads, download_count
  QueueSaver queue;               // every save of the table's queue; its notice set by the front end
  std::atomic<int> resolving{0};  // resolutions running now, counted by the resolver
  ResolverContext resolver;       // what every resolution thread uses
  const std::string vendor_site;  // scheme and host, no trailing slash
  Shell& shell;
  std::atomic<bool> ending{false};  // raised by end_threads; the resolver's stop unless replaced
  OwnedThreads threads;             // last: ended first, while what its threads use is all there
};

}  // namespace zephyra

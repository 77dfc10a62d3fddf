#include "manager/app_state.h"

#include <utility>

#include "platform/store/history.h"
#include "resolve/address_id.h"

namespace zephyra {

AppState::AppState(VideoSite site, std::string vendor, Shell& shell_)
    : session(settings, candidates, shell_),
      table(session.table()),
      queue(table),
      resolver{std::move(site), table, settings, candidates, [this] { queue.save(); }},
      vendor_site(std::move(vendor)),
      shell(shell_) {
  resolver.running = &resolving;
  resolver.stop = &ending;
  // A video the history holds is not fetched again unless asked, and is marked in a listing.
  resolver.downloaded_before = [](const std::string& id) { return history::find(id); };
  // Another site's videos are listed by their addresses and known by the ids made from them.
  candidates.set_marker(
      [](const std::vector<std::string>& ids) { return history::contains(history_ids(ids)); });
}

void AppState::end_threads() {
  ending.store(true);
  threads.end();
}

}  // namespace zephyra

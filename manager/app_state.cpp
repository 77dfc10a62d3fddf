#include "manager/app_state.h"

#include <utility>


namespace zephyra {

AppState::AppState(VideoSite site, std::string vendor, Shell& shell_)
    : queue(table),
      resolver{std::move(site), table, settings, candidates, [this] { queue.save(); }},
      vendor_site(std::move(vendor)),
      shell(shell_) {
  resolver.running = &resolving;
}

}  // namespace zephyra

#include "manager/app_state.h"

#include <utility>


namespace zephyra {

AppState::AppState(VideoSite site, std::string vendor, Shell& shell_)
    : queue(table),
      resolver{std::move(site), table, settings, candidates, [this] { queue.save(); }},
      vendor_site(std::move(vendor)),
      shell(shell_) {
  // Until the settings are loaded; the stored value replaces it.
  settings.set_dirtosave(default_download_dir());
}

}  // namespace zephyra

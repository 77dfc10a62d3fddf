// Addresses from outside the window: the command line's, and those a second start hands over
// through the core's listener (platform/local/handover.h), which calls from its own thread.
#include "Unit1/Unit1.h"
#include "platform/log/log.h"
#include "qt/ui_post.h"

namespace zephyra {

void TForm1::take_addresses(const std::vector<std::string>& addresses) {
  const VideoSite& site = state_.resolver.site;
  std::vector<std::string> sent;
  std::vector<std::string> ignored;
  for (const std::string& address : addresses) {
    // The sender checked the same rule against its own site; this program's site decides. An
    // address of another site is taken as it is, as the entry takes it.
    if (entry_address(site, address) != address) {
      log::warn("handover", "not an address of " + site.domain + " or another site, left out: " + address);
      ignored.push_back(address);
      continue;
    }
    sent.push_back(address);
  }
  send_addresses(std::move(sent));
  // As a paste's: after the sending, which clears a reason shown.
  if (!ignored.empty()) show_ignored_lines(ignored);
}

void TForm1::take_handover(const std::vector<std::string>& addresses) {
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
  take_addresses(addresses);
}

void TForm1::listen_for_handovers(HandoverListener& listener) {
  listener.start([form = QPointer<TForm1>(this)](std::vector<std::string> addresses) {
    post_to_ui<TForm1>(form, [addresses = std::move(addresses)](TForm1& window) {
      window.take_handover(addresses);
    });
  });
}

}  // namespace zephyra

// What the main window adds beside its written controls for the days of use: pause all, start
// all and retry failed, the speed limit's switch, the clipboard's watch and audio only in the list's popup
// menu after its own entries, the clipboard's offer in the free space above Download, and the
// tray that closing may keep the downloads going in.
#include "Unit1/Unit1.h"
#include "Unit1/termination_watch.h"

namespace zephyra {

void TForm1::build_everyday() {
  all_items_ = std::make_unique<AllItemsMenu>(*popup1, *this, state_.session, [this] { scheduler_step(); });
  popup1->addSeparator();
  SettingsModel& settings = state_.settings;
  speed_switch_ = std::make_unique<MenuSwitch>(
      *popup1, "speedlimit1", settings, Setting::speedlimiton,
      [&settings] {
        const int32_t kb = settings.number(Setting::speedlimit);
        return kb > 0 ? tr("li&mit speed to %1 KB/s").arg(kb) : tr("li&mit speed (set in settings)");
      },
      // Without a number of KB/s the switch would limit nothing.
      [&settings] { return settings.number(Setting::speedlimit) > 0; });
  clipboard_switch_ = std::make_unique<MenuSwitch>(*popup1, "watchclipboard1", settings, Setting::watchclipboard,
                                                   [] { return tr("&watch the clipboard"); });
  // The settings dialog has no free room left for it: its written controls keep their places.
  audio_switch_ = std::make_unique<MenuSwitch>(*popup1, "audioonly1", settings, Setting::audioonly,
                                               [] { return tr("keep only the au&dio"); });
  clipboard_watch_ = std::make_unique<ClipboardWatch>(
      *Panel1, settings, state_.resolver.site,
      [this](const std::string& address) { send_addresses({address}); });
  tray_ = new TrayKeeper(*this, state_, [this] { end_program(*this); });
}

}  // namespace zephyra

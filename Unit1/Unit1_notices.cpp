// A word when downloads end: the display tick takes the session's endings since its last look,
// and those that end while the window is not the active one (and `notify` is on) go to the
// notices (Unit1/ending_notices.h).
#include "Unit1/Unit1.h"
#include "qt/desktop_notifier.h"

namespace zephyra {

void TForm1::build_notices() {
  notifier = new DesktopNotifier(this);
  ending_notices_ = std::make_unique<EndingNotices>(*notifier, state_.table, state_.shell);
}

void TForm1::notice_endings() {
  std::vector<ItemEnding> endings = std::move(ended_);
  ended_.clear();
  // Looked at always, so an end seen while the window is active or notices are off is never
  // told later.
  if (endings.empty() || isActiveWindow() || !state_.settings.flag(Setting::notify)) return;
  ending_notices_->take(std::move(endings));
}

}  // namespace zephyra

// A word when downloads end unseen: endings are gathered until none has come for a moment and
// told in one desktop notification, whose actions run the popup menu's own commands on the item.
// Whoever saw the endings hands them in; which ones count (the window inactive, `notify` on)
// is theirs to decide. UI thread only.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "manager/item_ending.h"
#include "manager/item_commands.h"
#include "manager/shell.h"
#include "qt/desktop_notifier.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

class EndingNotices {
  // The texts keep the window's class in the translations, where they were first written.
  Q_DECLARE_TR_FUNCTIONS(zephyra::TForm1)

 public:
  static constexpr int kGatherMs = 1500;  // endings this close together make one notice
  static constexpr int kNamesListed = 5;  // a longer batch lists these and says how many more

  // The table and shell are those of the popup menu's commands.
  EndingNotices(DesktopNotifier& notifier, const DownloadTable& table, Shell& shell);

  // Endings to tell, in the order they happened.
  void take(std::vector<ItemEnding> endings);
  // Tells what was gathered now.
  void send();

 private:
  // A notice's action: the popup menu's command (open_file or show_file) on the item's row.
  std::function<void()> item_command(const std::weak_ptr<Tinetfile>& item, ItemCommand command) const;

  DesktopNotifier& notifier_;
  const DownloadTable& table_;
  Shell& shell_;
  std::vector<ItemEnding> gathered_;  // endings waiting for gather_
  const std::unique_ptr<QTimer> gather_ = std::make_unique<QTimer>();  // restarted by each ending until sent
  QElapsedTimer gathering_since_;  // since the first ending of the notice being gathered
};

}  // namespace zephyra

// Pause all, start all and retry failed: entries of the list's popup menu after its own, each
// enabled only where some item applies (manager/all_items_commands.h), and keys of the whole
// window: Ctrl+P pauses all, Ctrl+R starts all, Ctrl+Shift+R retries the failed. A key where
// nothing applies does nothing. UI thread only.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include <functional>

#include "manager/all_items_commands.h"
#include "manager/session.h"

namespace zephyra {

// The window's keys of a command.
QKeySequence all_items_key(AllItemsCommand command);

class AllItemsMenu {
  Q_DECLARE_TR_FUNCTIONS(zephyra::PopupMenu)

 public:
  // `step` runs the session's step at once, so what the command queued starts now.
  AllItemsMenu(QMenu& menu, QWidget& window, Session& session, std::function<void()> step);

  // Enables each entry where it applies to an item; the menu calls it as it opens.
  void offer();
  CommandResult run(AllItemsCommand command);

  QAction* pauseall1;     // "pause all (ctrl+p)"
  QAction* startall1;     // "start all (ctrl+r)"
  QAction* retryfailed1;  // "retry failed (ctrl+shift+r)"

 private:
  Session& session_;
  std::function<void()> step_;
};

}  // namespace zephyra

/*
 * Adds three commands over the whole download list to a popup menu and gives each one a key of the
 * window. An entry and its key both end in run(), which carries the command out, asks for a
 * scheduler step when the result counts an item, then renews the entries through offer(). The
 * lambdas hold this object's address with the menu as their context, so it must live as long as
 * the menu can still signal.
 */
#include "Unit1/all_items_menu.h"

#include <QShortcut>

namespace zephyra {

QKeySequence all_items_key(AllItemsCommand command) {
  switch (command) {
    case AllItemsCommand::pause_all: return QKeySequence(Qt::CTRL | Qt::Key_P);
    case AllItemsCommand::start_all: return QKeySequence(Qt::CTRL | Qt::Key_R);
    case AllItemsCommand::retry_failed: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
  }
  // Reached only by a value no case names; an empty sequence binds no key.
  return {};
}

AllItemsMenu::AllItemsMenu(QMenu& menu, QWidget& window, Session& session, std::function<void()> step)
    : session_(session), step_(std::move(step)) {
  menu.addSeparator();
  const struct {
    QAction** member;
    const char* name;
    const char* caption;
    AllItemsCommand command;
  } entries[] = {
      {&pauseall1, "pauseall1", QT_TR_NOOP("pa&use all (ctrl+p)"), AllItemsCommand::pause_all},
      {&startall1, "startall1", QT_TR_NOOP("start al&l (ctrl+r)"), AllItemsCommand::start_all},
      {&retryfailed1, "retryfailed1", QT_TR_NOOP("retry fa&iled (ctrl+shift+r)"), AllItemsCommand::retry_failed},
  };
  for (const auto& entry : entries) {
    QAction* action = menu.addAction(tr(entry.caption));
    action->setObjectName(QString::fromLatin1(entry.name));
    // The command is captured by value: `entries` is gone once the constructor returns.
    QObject::connect(action, &QAction::triggered, &menu, [this, command = entry.command] { run(command); });
    *entry.member = action;
    // Not the action's shortcut: a disabled action's key is dead, and the entries are enabled
    // only while the menu is open. The caption names the key, as the menu's others do.
    auto* key = new QShortcut(all_items_key(entry.command), &window);
    key->setObjectName(QString::fromLatin1(entry.name) + QStringLiteral("key"));
    key->setContext(Qt::WindowShortcut);
    key->setAutoRepeat(false);
    QObject::connect(key, &QShortcut::activated, &menu, [this, command = entry.command] { run(command); });
  }
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] { offer(); });
  offer();
}

void AllItemsMenu::offer() {
  // One snapshot serves all three checks, so they judge the same list.
  const auto items = session_.table().snapshot();
  const RetryPolicy& retries = session_.retries();
  pauseall1->setEnabled(offered(AllItemsCommand::pause_all, items, retries));
  startall1->setEnabled(offered(AllItemsCommand::start_all, items, retries));
  retryfailed1->setEnabled(offered(AllItemsCommand::retry_failed, items, retries));
}

CommandResult AllItemsMenu::run(AllItemsCommand command) {
  const CommandResult result = run_all_items_command(command, session_.table(), session_.retries());
  // With no item counted the step is skipped; `step_` may also be empty.
  if (result.items > 0 && step_) step_();
  offer();
  return result;
}

}  // namespace zephyra

// The download list's popup menu, in its order, and the keys that run its commands on the list.
// Each entry is one action, in the menu and on the list alike; its keys are its shortcuts. The
// captions name the keys as they always have, so the menu shows no shortcut column beside them.
#pragma once

#include <QKeySequence>
#include <QList>

#include <array>
#include <string_view>

#include "manager/item_commands.h"
#include "manager/queue_order.h"

namespace zephyra {

// An entry of the menu: its action's object name, its English caption, what it runs.
template <class Command>
struct MenuEntry {
  std::string_view name;
  std::string_view caption;
  Command command;
};

// Enabled always, but pause, start and restart: only where they apply to a selected row
// (manager/command_offer.h).
using PopupMenuEntry = MenuEntry<ItemCommand>;

inline constexpr std::array<PopupMenuEntry, 8> kPopupMenu{{
    {"openfile1", "&open file (enter)", ItemCommand::open_file},
    {"showfile1", "&show file (ctrl+enter)", ItemCommand::show_file},
    {"deletefile1", "&delete item (del)", ItemCommand::delete_item},
    {"deletefile2", "delete &file (ctrl+del)", ItemCommand::delete_file},
    {"pause1", "&pause", ItemCommand::pause},
    {"start1", "s&tart", ItemCommand::start},
    {"restart1", "&restart", ItemCommand::restart},
    {"Openonyoutube1", "open on &youtube (shift+enter)", ItemCommand::open_on_site},
}};

// The moves of the selected rows in the queue, after the menu's other entries.
using QueueMoveEntry = MenuEntry<QueueMove>;

inline constexpr std::array<QueueMoveEntry, 4> kQueueMoveMenu{{
    {"moveup1", "move &up (ctrl+up)", QueueMove::up},
    {"movedown1", "move do&wn (ctrl+down)", QueueMove::down},
    {"movetop1", "&move to the top (ctrl+home)", QueueMove::to_top},
    {"movebottom1", "move to the &bottom (ctrl+end)", QueueMove::to_bottom},
}};

// Ctrl with Up, Down, Home or End, Alt ignored; held, the rows go on moving.
QList<QKeySequence> move_shortcuts(QueueMove move);

// The keys of a command on the list, with every mix of the modifiers it ignores: Enter (either
// key) opens the file, Ctrl+Enter shows it (Shift ignored), Shift+Enter opens the site, Del
// removes the rows, Ctrl+Del their files too (Shift ignored); Alt never changes a command. Pause,
// start and restart have no keys.
QList<QKeySequence> list_shortcuts(ItemCommand command);
// Ctrl+A, Shift and Alt ignored: every row selected, the focus kept.
QList<QKeySequence> select_all_shortcuts();
// Whether a held key runs the command again; a held Del would remove the rows that move up
// under it.
bool repeats_when_held(ItemCommand command);

}  // namespace zephyra
